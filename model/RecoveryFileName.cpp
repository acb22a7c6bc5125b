#include "model/RecoveryFileName.hpp"

#include "model/DevicePath.hpp"
#include "model/FittedName.hpp"
#include "model/IsNote.hpp"

QString RecoveryFileName(const QString& notePath, const QDateTime& when) {
    QString name = DevicePath(notePath).lastComponent();
    if (IsNote(name))
        name.chop(NoteExtension.size());
    // A host file name takes no slash; the storage's own names never hold one anyway.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (name.isEmpty())
        name = QStringLiteral("Note");
    // Room is left for the " (999)" that the recovery folder adds to a name taken already.
    return FittedName(name,
                      QLatin1Char(' ') + when.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")) +
                          NoteExtension,
                      MaxNameBytes - RecoveryCounterBytes);
}
