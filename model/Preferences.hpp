#pragma once

#include "platform/registry/Registry.hpp"

#include <QLatin1String>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

/// The twelve preferences, each a field named like its value under SettingsKey. Their table
/// (name, registry type, default) is the one place that names them; the document, the
/// Options command and the welcome note read and write them through it.
class Preferences {
public:
    /// The settings key under the local machine's root.
    static const QString SettingsKey;

    /// One preference: the name of its value, its registry type (RegSz or RegDword), its
    /// default and the field that holds it (`text` for RegSz, `number` for RegDword).
    struct Entry {
        QLatin1String key;
        pf::RegType type;
        QLatin1String defaultText;
        std::uint32_t defaultNumber;
        QString Preferences::*text;
        std::uint32_t Preferences::*number;
    };
    /// Every preference, in the order they are loaded: the seven texts, then the five numbers.
    static const std::array<Entry, 12>& table();

    /// Loads every preference, writing each missing one back with its default; false when the
    /// settings store cannot be opened, so that the defaults are used and nothing is kept.
    bool load();
    /// The entry of the value named `key`; nullptr for a name that is no preference.
    static const Entry* find(QLatin1String key);
    /// Stores the preferences of `entries` from their fields in one transaction, in their
    /// order: all of them, or none when the store fails.
    bool store(const std::vector<const Entry*>& entries) const;
    /// Stores the preference `entry` from its field. A null text is stored as the empty text
    /// (the store refuses null texts): for a path it means "none".
    bool store(const Entry& entry) const;
    /// Stores the text preference held in `field`.
    bool store(QString Preferences::*field) const;

    QString rootFolder;
    QString ActiveFileName;
    QString NewNoteFormat;
    QString NewNoteZoom;
    QString PreviewNoteZoom;
    QString NewNoteViewType;
    QString NewNoteUseTemplateName;
    std::uint32_t FirstLineAsNoteName = 0;
    std::uint32_t NewNoteUseTemplate = 0;
    std::uint32_t AutoSave = 0;
    std::uint32_t ShowAllFolders = 0;
    std::uint32_t NewNotePageStyle = 0;
};
