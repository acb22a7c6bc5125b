// The preferences table: what a first start writes, what the fields read back, and how the
// values are stored.
#include "model/Preferences.hpp"
#include "settings/CRegistryKey.hpp"
#include "tests/support/TempDevice.hpp"

#include <QSet>
#include <QTest>

using testing_support::TempDevice;

namespace {

// Checks Preferences from both sides: through its own load and store, and through the registry key
// it writes, which this helper opens so that a test can see the stored values themselves. Each
// test that loads or stores makes a TempDevice first and expects to start with nothing stored.
CRegistryKey settings() {
    return CRegistryKey(pf::RegistryRoot::LocalMachine, Preferences::SettingsKey, true);
}

} // namespace

class PreferencesTest : public QObject {
    Q_OBJECT

private slots:
    void theTableHoldsTwelveValuesEachWithTheFieldOfItsType() {
        QSet<QString> keys;
        int texts = 0;
        for (const Preferences::Entry& entry : Preferences::table()) {
            // While the keys are distinct, the set's size less one is this entry's place in the
            // table. The count of texts matches it only if no number came earlier: the first entry
            // gives size 1, place 0, text 0.
            keys.insert(entry.key);
            if (entry.type == pf::RegSz) {
                QVERIFY2(entry.text && !entry.number, entry.key.data());
                // The texts come first: the numbers follow them.
                QCOMPARE(texts++, int(keys.size()) - 1);
            } else {
                QCOMPARE(entry.type, pf::RegDword);
                QVERIFY2(entry.number && !entry.text, entry.key.data());
            }
        }
        // The set drops duplicates, so a key used twice would leave fewer than twelve.
        QCOMPARE(keys.size(), 12);
        QCOMPARE(texts, 7);
    }

    void aFirstLoadGivesTheDefaultsAndWritesThemBack() {
        TempDevice device;
        QVERIFY(device.isValid());
        Preferences loaded;
        loaded.load();
        QCOMPARE(loaded.rootFolder, QStringLiteral("\\My Documents"));
        QCOMPARE(loaded.NewNoteFormat, QStringLiteral("%f%m%d%y"));
        QCOMPARE(loaded.NewNoteZoom, QStringLiteral("200"));
        QCOMPARE(loaded.PreviewNoteZoom, QStringLiteral("None"));
        QCOMPARE(loaded.NewNoteViewType, QStringLiteral("Typing"));
        QVERIFY(loaded.ActiveFileName.isEmpty());
        QCOMPARE(loaded.AutoSave, 0u);
        CRegistryKey key = settings();
        for (const Preferences::Entry& entry : Preferences::table())
            QVERIFY2(key.HasValue(entry.key), entry.key.data());
        // "unread" is what a missing value would give, so an empty answer means the empty text
        // really is stored.
        QCOMPARE(key.ReadString("ActiveFileName", "unread"), QString());
    }

    void storedValuesLoadAgain() {
        TempDevice device;
        Preferences stored;
        stored.load();
        stored.rootFolder = "\\Storage Card";
        // All 32 bits are set, so a value cut short on the way would show.
        stored.NewNotePageStyle = 0xFFFFFFFF;
        stored.ShowAllFolders = 1;
        // Setting a field writes nothing the test can rely on; each entry is stored explicitly,
        // and a second object then loads what was kept.
        for (const Preferences::Entry& entry : Preferences::table())
            QVERIFY2(stored.store(entry), entry.key.data());
        Preferences loaded;
        loaded.load();
        QCOMPARE(loaded.rootFolder, QStringLiteral("\\Storage Card"));
        QCOMPARE(loaded.NewNotePageStyle, 0xFFFFFFFFu);
        QCOMPARE(loaded.ShowAllFolders, 1u);
    }

    void aClearedTextIsStoredAsTheEmptyText() {
        TempDevice device;
        Preferences stored;
        stored.ActiveFileName = "\\My Documents\\a.pwi";
        QVERIFY(stored.store(&Preferences::ActiveFileName));
        // The path stored just before would still be read below if storing a null string were
        // skipped.
        stored.ActiveFileName = QString();
        QVERIFY(stored.store(&Preferences::ActiveFileName));
        QCOMPARE(settings().ReadString("ActiveFileName", "unread"), QString(""));
    }
};

QTEST_GUILESS_MAIN(PreferencesTest)
#include "preferences_test.moc"
