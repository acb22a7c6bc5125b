#include "notepane/FirstLineName.hpp"

#include "model/PathParts.hpp"
#include "model/UniquePath.hpp"
#include "platform/storage/Storage.hpp"

namespace {

bool isSeparator(QChar c) {
    return QStringView(u"\n\r\t'\"\\?").contains(c);
}

} // namespace

QString FirstLineName::fromText(const QString& text) {
    const QStringView head = QStringView(text).left(MaxChars);
    qsizetype start = 0;
    while (start < head.size() && isSeparator(head[start]))
        ++start;
    qsizetype end = start;
    while (end < head.size() && !isSeparator(head[end]))
        ++end;
    return head.mid(start, end - start).toString();
}

QString FirstLineName::pathFor(const QString& currentPath, const QString& firstLine) {
    if (!currentPath.contains(u'\\'))
        return {};
    const QString folder = FolderOf(currentPath);
    const QString first = folder + u'\\' + firstLine + QLatin1String(".pwi");
    if (!pf::Storage::isValidName(firstLine + QLatin1String(".pwi")) ||
        !pf::Storage::isValidPath(first))
        return {};
    // The note's own file is no other note: saving there replaces nothing of anyone else's.
    if (first == currentPath)
        return first;
    return UniquePath(first, [&](int n) {
        return folder + u'\\' + firstLine + u'(' + QString::number(n) + QLatin1String(").pwi");
    });
}
