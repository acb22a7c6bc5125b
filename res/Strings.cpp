/*
 * Keeps the program's numbered texts in one table in code and looks them up by number.
 */
#include "res/Strings.hpp"

#include <QHash>

namespace res {

QString string(int id) {
    // Filled once, at the first call, and only read afterwards. The keys repeat values of
    // ResourceIds.hpp as digits (32782 is ID_NEW_NOTE), so both must change together.
    static const QHash<int, QString> table = {
        {102, QStringLiteral("Edit")},
        {103, QStringLiteral("Tools")},
        {128, QStringLiteral("Quillery\n\nQuillery\n\n\nQuillery.Document\nQuillery Document")},
        // The tips of the Edit and Tools buttons name their own menus.
        {65001, QStringLiteral("Edit")},
        {65002, QStringLiteral("Tools")},
        {32782, QStringLiteral("Insert New Note\nNote")},
        {32777, QStringLiteral("Insert New Folder\nFolder")},
        {32816, QStringLiteral("Enable Pen\nPen Mode")},
        {32781, QStringLiteral("Set Note Style\nStyle")},
        {32794, QStringLiteral("Set Note Zoom\nZoom")},
        {32778, QStringLiteral("Erase Note contents\nErase")},
    };
    return table.value(id);
}

} // namespace res
