/*
 * Names a note in two steps: fromText cuts a token from its text, and pathFor turns such a token
 * into a path beside the current note, once the storage accepts it.
 */
#include "notepane/FirstLineName.hpp"

#include "model/DevicePath.hpp"
#include "model/IsNote.hpp"
#include "model/UniquePath.hpp"
#include "platform/storage/Storage.hpp"

namespace {

bool isSeparator(QChar c) {
    return QStringView(u"\n\r\t'\"\\?").contains(c);
}

} // namespace

QString FirstLineName::fromText(const QString& text) {
    // The limit applies before separators are skipped, so 50 leading line feeds give an empty name
    // even when words follow.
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
    const DevicePath folder = DevicePath(currentPath).parent();
    const QString name = firstLine + NoteExtension;
    const QString first = folder.child(name).toString();
    // Checked before UniquePath, so a name the storage refuses ends as an empty path.
    if (!pf::Storage::isValidName(name) || !pf::Storage::isValidPath(first))
        return {};
    // The note's own file is no other note: saving there replaces nothing of anyone else's.
    if (first == currentPath)
        return first;
    return UniquePath(folder, firstLine, NoteExtension);
}
