#include "model/UniquePath.hpp"

#include "model/FittedName.hpp"

#include "platform/storage/Storage.hpp"

QString UniquePath(const DevicePath& folder, const QString& base, QLatin1String extension) {
    // Each candidate fits the file system: the base is shortened, the counter and the
    // extension are kept.
    QString path = folder.child(FittedName(base, extension)).toString();
    for (int counter = 1; pf::Storage::exists(path); ++counter) {
        const QString suffix = u'(' + QString::number(counter) + u')' + extension;
        path = folder.child(FittedName(base, suffix)).toString();
    }
    return path;
}

QString StorableName(const QString& name) {
    QString storable;
    storable.reserve(name.size());
    for (qsizetype at = 0; at < name.size(); ++at) {
        // A surrogate pair is one character and is tested as one.
        const qsizetype length =
            name[at].isHighSurrogate() && at + 1 < name.size() && name[at + 1].isLowSurrogate() ? 2
                                                                                                : 1;
        const QStringView character = QStringView(name).mid(at, length);
        if (pf::Storage::isValidName(character) || character == u".")
            storable += character;
        else
            storable += u'_';
        at += length - 1;
    }
    return storable;
}
