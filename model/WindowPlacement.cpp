#include "model/WindowPlacement.hpp"

#include "model/Preferences.hpp"
#include "settings/CRegistryKey.hpp"

#include <QtEndian>
#include <algorithm>
#include <array>

const QString WindowPlacement::ValueName = QStringLiteral("WindowPlacement");

namespace {

// Six little-endian 32-bit numbers: left, top, width, height, maximized, note pane height.
constexpr int Fields = 6;
constexpr std::uint32_t Bytes = Fields * 4;
// The size a notes browser opens at when the screen has room for it.
constexpr int PreferredWidth = 640;
constexpr int PreferredHeight = 800;
// Windows smaller than this, from a damaged value, are not restored.
constexpr int MinSide = 120;

} // namespace

std::optional<WindowPlacement> WindowPlacement::load() {
    CRegistryKey key(pf::RegistryRoot::LocalMachine, Preferences::SettingsKey, true);
    std::array<unsigned char, Bytes> bytes{};
    std::uint32_t count = Bytes;
    if (!key.ReadBinary(ValueName, bytes.data(), count) || count != Bytes)
        return std::nullopt;
    std::array<qint32, Fields> field{};
    for (int i = 0; i < Fields; ++i)
        field[i] = qFromLittleEndian<qint32>(bytes.data() + 4 * i);
    WindowPlacement placement;
    placement.geometry = QRect(field[0], field[1], field[2], field[3]);
    placement.maximized = field[4] != 0;
    placement.notePaneHeight = field[5];
    if (field[2] < MinSide || field[3] < MinSide || field[5] < 1)
        return std::nullopt;
    return placement;
}

bool WindowPlacement::store() const {
    const std::array<qint32, Fields> field{geometry.x(),      geometry.y(),      geometry.width(),
                                           geometry.height(), maximized ? 1 : 0, notePaneHeight};
    std::array<unsigned char, Bytes> bytes{};
    for (int i = 0; i < Fields; ++i)
        qToLittleEndian(field[i], bytes.data() + 4 * i);
    CRegistryKey key(pf::RegistryRoot::LocalMachine, Preferences::SettingsKey, true);
    return key.WriteBinary(ValueName, bytes.data(), Bytes);
}

QRect WindowPlacement::firstGeometry(const QRect& available) {
    // Nine tenths of the screen at most, so the window's frame fits around it too.
    const QSize size(std::min(PreferredWidth, available.width() * 9 / 10),
                     std::min(PreferredHeight, available.height() * 9 / 10));
    QRect geometry(QPoint(0, 0), size);
    geometry.moveCenter(available.center());
    return geometry;
}

QRect WindowPlacement::clamped(QRect geometry, const QRect& available) {
    geometry.setWidth(std::min(geometry.width(), available.width()));
    geometry.setHeight(std::min(geometry.height(), available.height()));
    geometry.moveLeft(
        std::clamp(geometry.left(), available.left(), available.right() - geometry.width() + 1));
    geometry.moveTop(
        std::clamp(geometry.top(), available.top(), available.bottom() - geometry.height() + 1));
    return geometry;
}

int WindowPlacement::clampedPaneHeight(int height, int windowHeight) {
    return std::clamp(height, 1, std::max(1, windowHeight * 2 / 3));
}
