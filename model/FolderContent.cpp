#include "model/FolderContent.hpp"

#include "model/DevicePath.hpp"
#include "model/IsNote.hpp"
#include "platform/storage/Storage.hpp"

namespace {

void count(const QString& path, FolderContent& content) {
    const auto entries = pf::Storage::list(path);
    if (!entries)
        return;
    // Files no device path can name are not listed, yet deleting the folder takes them too.
    content.otherFiles += pf::Storage::unlistedEntries(path);
    for (const pf::Storage::Entry& entry : *entries) {
        if (entry.kind == pf::Storage::Kind::Folder && !entry.link)
            count(DevicePath(path).child(entry.name).toString(), content);
        else if (entry.kind == pf::Storage::Kind::File && IsNote(entry.name))
            ++content.notes;
        else
            ++content.otherFiles;
    }
}

} // namespace

FolderContent FolderContent::of(const QString& path) {
    FolderContent content;
    count(path, content);
    return content;
}
