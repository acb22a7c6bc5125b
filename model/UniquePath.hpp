#pragma once

#include "model/DevicePath.hpp"

#include <QLatin1String>
#include <QString>

/// The one numbered name: "folder\base" followed by `extension` when nothing (file or folder)
/// exists there, else the first of "folder\base(1)", "folder\base(2)", ... (each followed by
/// `extension`) at which nothing exists. New folders, new notes and notes named after their
/// first line are all named so. Every candidate fits the file system's name limit: `base` is
/// shortened, by whole characters, before the counter and the extension.
QString UniquePath(const DevicePath& folder, const QString& base, QLatin1String extension = {});

/// `name` with every character that a file name cannot hold replaced by "_".
QString StorableName(const QString& name);
