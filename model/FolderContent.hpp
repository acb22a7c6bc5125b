#pragma once

#include <QString>

/// What a storage folder holds, all the way down: the notes and the other files, among them
/// those whose names the tree cannot show (not UTF-8, a backslash). Links are counted as
/// entries and never entered, so a link cannot make the count loop or reach out.
struct FolderContent {
    int notes = 0;
    int otherFiles = 0;

    /// The content of the folder at `path`; folders that cannot be listed count as empty.
    static FolderContent of(const QString& path);
};
