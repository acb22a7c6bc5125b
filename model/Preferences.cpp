/*
 * Carries the preferences between the fields and the registry, driven by one table that pairs each
 * value name with a type, a default and a pointer to the member. load() walks the whole table. The
 * store() overloads all end in the one that takes a list, which reads the fields as they are at
 * that moment and writes them in one call.
 */
#include "model/Preferences.hpp"

#include "settings/CRegistryKey.hpp"

const QString Preferences::SettingsKey = QStringLiteral("Software\\Orvanel\\Quillery");

namespace {

using P = Preferences;

// Only the pointer that fits the type is set, here and in number(); the other is null and must not
// be followed, so load() and store() test the type first.
Preferences::Entry text(const char* key, const char* defaultText, QString P::*field) {
    return {QLatin1String(key), pf::RegSz, QLatin1String(defaultText), 0, field, nullptr};
}

Preferences::Entry number(const char* key, std::uint32_t defaultNumber, std::uint32_t P::*field) {
    return {QLatin1String(key), pf::RegDword, QLatin1String(), defaultNumber, nullptr, field};
}

} // namespace

const std::array<Preferences::Entry, 12>& Preferences::table() {
    // Built on the first call and kept for the whole run, so the entry pointers that find()
    // returns stay valid.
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

bool Preferences::load() {
    CRegistryKey key(pf::RegistryRoot::LocalMachine, SettingsKey, true);
    // The loop runs whether or not the key opened, so every field is assigned before the result is
    // reported.
    for (const Entry& entry : table()) {
        if (entry.type == pf::RegSz)
            this->*entry.text = key.ReadString(entry.key, entry.defaultText);
        else
            this->*entry.number = key.ReadDword(entry.key, entry.defaultNumber);
    }
    return key.IsOpen();
}

const Preferences::Entry* Preferences::find(QLatin1String key) {
    for (const Entry& entry : table())
        if (entry.key == key)
            return &entry;
    return nullptr;
}

bool Preferences::store(const std::vector<const Entry*>& entries) const {
    std::vector<pf::RegValue> values;
    for (const Entry* entry : entries) {
        if (entry->type != pf::RegSz) {
            values.push_back(CRegistryKey::DwordValue(entry->key, this->*entry->number));
        } else {
            // A QString that was never assigned is null, while the literal "" is empty but not
            // null.
            const QString& value = this->*entry->text;
            values.push_back(
                CRegistryKey::StringValue(entry->key, value.isNull() ? QStringLiteral("") : value));
        }
    }
    CRegistryKey key(pf::RegistryRoot::LocalMachine, SettingsKey, true);
    return key.WriteAll(values);
}

bool Preferences::store(const Entry& entry) const {
    return store(std::vector<const Entry*>{&entry});
}

bool Preferences::store(QString Preferences::*field) const {
    // Number entries hold a null text pointer, so a real field matches only its own entry. A text
    // field missing from the table would give false with nothing written.
    for (const Entry& entry : table())
        if (entry.text == field)
            return store(entry);
    return false;
}
