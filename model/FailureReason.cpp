/*
 * Maps errno values to short lower-case phrases. Codes that mean the same to the user share one,
 * and the kind of entry changes the wording only for refused permission and a missing path. Codes
 * without a phrase fall back to the system's message.
 */
#include "model/FailureReason.hpp"

#include <cerrno>
#include <cstring>

QString FailureReason::of(int error, Entry entry) {
    const bool note = entry == Entry::Note;
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("no space left on the device");
    case EROFS:
        return QStringLiteral("the device is read-only");
    case EACCES:
    case EPERM:
        return note ? QStringLiteral("the note or its folder is read-only")
                    : QStringLiteral("the folder or the folder holding it is read-only");
    case EFBIG:
        return QStringLiteral("the note is larger than the device takes");
    case ENOENT:
        return note ? QStringLiteral("its folder is gone")
                    : QStringLiteral("it or the folder holding it is gone");
    case EBUSY:
        return QStringLiteral("it is in use by the system");
    // Systems differ in which of these two a rename onto a non-empty folder reports.
    case EEXIST:
    case ENOTEMPTY:
        return QStringLiteral("a note or folder of that name is already there");
    case EINVAL:
        return QStringLiteral("the name is not allowed");
    case ENAMETOOLONG:
        return QStringLiteral("the name is too long");
    case EXDEV:
        return QStringLiteral("the folder it would go to is on another device");
    default:
        // strerror(0) would describe success, so 0 is replaced by EIO first.
        return QString::fromLocal8Bit(std::strerror(error ? error : EIO)).toLower();
    }
}
