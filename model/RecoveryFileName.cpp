#include "model/RecoveryFileName.hpp"

#include "model/DevicePath.hpp"
#include "model/IsNote.hpp"

QString RecoveryFileName(const QString& notePath, const QDateTime& when) {
    QString name = DevicePath(notePath).lastComponent();
    if (IsNote(name))
        name.chop(NoteExtension.size());
    // A host file name takes no slash; the storage's own names never hold one anyway.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (name.isEmpty())
        name = QStringLiteral("Note");
    return name + QLatin1Char(' ') + when.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")) +
           NoteExtension;
}
