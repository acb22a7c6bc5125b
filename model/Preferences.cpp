#include "model/Preferences.hpp"

#include "settings/CRegistryKey.hpp"

const QString Preferences::SettingsKey = QStringLiteral("Software\\Orvanel\\Quillery");

namespace {

using P = Preferences;

Preferences::Entry text(const char* key, const char* defaultText, QString P::*field) {
    return {QLatin1String(key), pf::RegSz, QLatin1String(defaultText), 0, field, nullptr};
}

Preferences::Entry number(const char* key, std::uint32_t defaultNumber, std::uint32_t P::*field) {
    return {QLatin1String(key), pf::RegDword, QLatin1String(), defaultNumber, nullptr, field};
}

} // namespace

const std::array<Preferences::Entry, 12>& Preferences::table() {
    static const std::array<Entry, 12> entries = {
        text("ActiveFileName", "", &P::ActiveFileName),
        text("NewNoteFormat", "%f%m%d%y", &P::NewNoteFormat),
        text("NewNoteZoom", "200", &P::NewNoteZoom),
        text("PreviewNoteZoom", "None", &P::PreviewNoteZoom),
        text("NewNoteViewType", "Typing", &P::NewNoteViewType),
        text("NewNoteUseTemplateName", "", &P::NewNoteUseTemplateName),
        text("rootFolder", "\\My Documents", &P::rootFolder),
        number("FirstLineAsNoteName", 0, &P::FirstLineAsNoteName),
        number("NewNoteUseTemplate", 0, &P::NewNoteUseTemplate),
        number("AutoSave", 0, &P::AutoSave),
        number("ShowAllFolders", 0, &P::ShowAllFolders),
        number("NewNotePageStyle", 0, &P::NewNotePageStyle),
    };
    return entries;
}

void Preferences::load() {
    CRegistryKey key(pf::RegistryRoot::LocalMachine, SettingsKey, true);
    for (const Entry& entry : table()) {
        if (entry.type == pf::RegSz)
            this->*entry.text = key.ReadString(entry.key, entry.defaultText);
        else
            this->*entry.number = key.ReadDword(entry.key, entry.defaultNumber);
    }
}

bool Preferences::store(const Entry& entry) const {
    CRegistryKey key(pf::RegistryRoot::LocalMachine, SettingsKey, true);
    if (entry.type != pf::RegSz)
        return key.WriteDword(entry.key, this->*entry.number);
    const QString& value = this->*entry.text;
    return key.WriteString(entry.key, value.isNull() ? QStringLiteral("") : value);
}

bool Preferences::store(QString Preferences::*field) const {
    for (const Entry& entry : table())
        if (entry.text == field)
            return store(entry);
    return false;
}
