#pragma once

#include <QDateTime>
#include <QString>

/// The longest counter the recovery folder adds to a name it holds already: " (999)".
inline constexpr qsizetype RecoveryCounterBytes = 6;

/// The name under which the device's recovery folder keeps a note that could not be saved:
/// "<name of the note> <yyyy-MM-dd HH-mm-ss>.pwi"; "Note" stands in for a note without a name.
/// The note's name is shortened so that the name, with a counter of RecoveryCounterBytes that
/// the recovery folder may add, fits the file system.
QString RecoveryFileName(const QString& notePath, const QDateTime& when);
