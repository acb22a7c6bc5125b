#pragma once

#include <QDateTime>
#include <QString>

/// The name under which the device's recovery folder keeps a note that could not be saved:
/// "<name of the note> <yyyy-MM-dd HH-mm-ss>.pwi"; "Note" stands in for a note without a name.
QString RecoveryFileName(const QString& notePath, const QDateTime& when);
