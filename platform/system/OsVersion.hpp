#pragma once

#include <QString>

namespace pf {

/// The version of the operating system the program runs on.
struct OsVersion {
    int major = 0;
    int minor = 0;
    int build = 0;

    /// The running kernel's release (uname): its first three numbers as major, minor and build.
    /// All zero when the system does not say.
    static OsVersion current();
    /// Reads "6.1.0-18-amd64" as 6, 1, 0: leading numbers separated by dots, missing ones 0.
    static OsVersion fromRelease(const QString& release);
};

} // namespace pf
