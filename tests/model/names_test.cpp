// The names the model makes: numbered names that never take an existing entry, storable names
// and recovery file names.
#include "model/FittedName.hpp"
#include "model/IsNote.hpp"
#include "model/RecoveryFileName.hpp"
#include "model/UniquePath.hpp"
#include "tests/support/TempDevice.hpp"

#include <QTest>

using testing_support::TempDevice;

// Checks the functions that turn a wanted name into one a device folder can hold. The UniquePath
// tests first put real entries in a TempDevice, because the answer depends on what the folder
// already holds; the others only compare text. The last test joins the pieces: each path from
// UniquePath is created on the device before the next is asked for, and the first then goes to
// RecoveryFileName.
class NamesTest : public QObject {
    Q_OBJECT

private slots:
    void numberedNamesSkipEveryTakenEntry() {
        TempDevice device;
        QVERIFY(device.isValid());
        const DevicePath folder("\\My Documents");
        device.makeFolder("\\My Documents");
        QCOMPARE(UniquePath(folder, "New Folder"), QStringLiteral("\\My Documents\\New Folder"));
        device.makeFolder("\\My Documents\\New Folder");
        // A file takes a name as a folder does, whatever the extension asked for.
        device.writeFile("\\My Documents\\New Folder(1)");
        QCOMPARE(UniquePath(folder, "New Folder"), QStringLiteral("\\My Documents\\New Folder(2)"));
        QCOMPARE(UniquePath(folder, "Work", NoteExtension),
                 QStringLiteral("\\My Documents\\Work.pwi"));
        device.makeFolder("\\My Documents\\Work.pwi");
        // The number goes before the extension, and a folder named Work.pwi blocks the note's name
        // just as a file would.
        QCOMPARE(UniquePath(folder, "Work", NoteExtension),
                 QStringLiteral("\\My Documents\\Work(1).pwi"));
        // The root already ends in a backslash, so joining must not add a second one.
        QCOMPARE(UniquePath(DevicePath("\\"), "Top", NoteExtension), QStringLiteral("\\Top.pwi"));
    }

    void storableNamesReplaceWhatAFileNameCannotHold() {
        QCOMPARE(StorableName("Work 03:09?"), QStringLiteral("Work 03_09_"));
        QCOMPARE(StorableName("a\\b/c"), QStringLiteral("a_b_c"));
        // A character outside the basic plane is one character, kept whole.
        QCOMPARE(StorableName(QString::fromUtf8("note \xF0\x9F\x93\x9D")),
                 QString::fromUtf8("note \xF0\x9F\x93\x9D"));
        QCOMPARE(StorableName("..."), QStringLiteral("..."));
    }

    void recoveryNamesDropTheExtensionOnlyWhenItIsOne() {
        const QDateTime when(QDate(2024, 3, 9), QTime(14, 5, 33));
        // Upper-case .PWI is not taken for the extension, so it stays and the lower-case one
        // follows the time. The time has hyphens, as a colon is among the characters StorableName
        // replaces.
        QCOMPARE(RecoveryFileName("\\A\\Plan.PWI", when),
                 QStringLiteral("Plan.PWI 2024-03-09 14-05-33.pwi"));
        // An empty path offers no name to build on, so "Note" stands in.
        QCOMPARE(RecoveryFileName("", when), QStringLiteral("Note 2024-03-09 14-05-33.pwi"));
    }

    // Names are cut by whole characters, before what follows them, to 255 bytes of UTF-8.
    void fittedNamesKeepTheirSuffixAndWholeCharacters_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("fitted");
        QTest::newRow("short enough") << "Plan"
                                      << ".pwi"
                                      << "Plan.pwi";
        // 260 + 4 bytes is over 255, so the base is cut to 251.
        QTest::newRow("cut before the extension")
            << QString(260, QLatin1Char('a')) << ".pwi" << QString(251, QLatin1Char('a')) + ".pwi";
        const QString e = QString::fromUtf8("\xC3\xA9"); // two bytes
        // The suffix takes 8 bytes and leaves 247. 123 characters fill 246 of them, and the last
        // byte stays unused because half a character cannot be kept.
        QTest::newRow("two-byte characters")
            << e.repeated(200) << "(12).pwi" << e.repeated(123) + "(12).pwi";
        const QString emoji = QString::fromUtf8("\xF0\x9F\x93\x9D"); // four bytes, two UTF-16
        // Of the 251 bytes left, x takes 1 and 62 emoji take 248. One more emoji would need 253.
        QTest::newRow("characters beyond the basic plane")
            << QLatin1Char('x') + emoji.repeated(70) << ".pwi"
            << QLatin1Char('x') + emoji.repeated(62) + ".pwi";
        const QString marked = QString::fromUtf8("e\xCC\x81"); // e and a combining accent: 3 bytes
        // Cutting by code points would keep the bare e, since 250 + 1 + 4 is exactly 255. The
        // letter must go along with its accent instead.
        QTest::newRow("a mark stays with its character")
            << QString(250, QLatin1Char('b')) + marked << ".pwi"
            << QString(250, QLatin1Char('b')) + ".pwi";
    }
    void fittedNamesKeepTheirSuffixAndWholeCharacters() {
        QFETCH(QString, base);
        QFETCH(QString, suffix);
        QFETCH(QString, fitted);
        const QString name = FittedName(base, suffix);
        QVERIFY(name.toUtf8().size() <= MaxNameBytes);
        QVERIFY(name.endsWith(suffix));
        QCOMPARE(name, fitted);
    }

    void everyMadeNameFitsBesideALongFolderName() {
        TempDevice device;
        QVERIFY(device.isValid());
        const QString folderName(250, QLatin1Char('f'));
        const DevicePath folder(QStringLiteral("\\My Documents\\") + folderName);
        device.makeFolder(folder.toString());
        // New Note's name is made of the folder's name and the date.
        const QString base = folderName + QStringLiteral("12222026");
        QStringList made;
        // The base is 250 + 8 = 258 bytes, too long even before the extension. Writing each file
        // makes the next call find the name taken, so the cut must also leave room for the number.
        for (int i = 0; i < 3; ++i) {
            const QString path = UniquePath(folder, base, NoteExtension);
            made << path;
            device.writeFile(path);
        }
        for (int i = 0; i < 2; ++i) {
            const QString path = UniquePath(folder, QStringLiteral("New Folder ") + folderName);
            made << path;
            device.makeFolder(path);
        }
        for (const QString& path : made) {
            const QString name = DevicePath(path).lastComponent();
            QVERIFY2(name.toUtf8().size() <= MaxNameBytes, qPrintable(name));
            QVERIFY2(device.exists(path), qPrintable(path));
        }
        QVERIFY(made[1].endsWith(QStringLiteral("(1).pwi")));
        QVERIFY(made[2].endsWith(QStringLiteral("(2).pwi")));
        QVERIFY(made[4].endsWith(QStringLiteral("(1)")));
        const QDateTime when(QDate(2024, 3, 9), QTime(14, 5, 33));
        const QString recovery = RecoveryFileName(made[0], when);
        // A 251-byte stem with 20 bytes of time and 4 of extension would be 275, so the stem is
        // cut further, leaving RecoveryCounterBytes free as well.
        QVERIFY(recovery.toUtf8().size() + RecoveryCounterBytes <= MaxNameBytes);
        QVERIFY(recovery.endsWith(QStringLiteral(" 2024-03-09 14-05-33.pwi")));
        QVERIFY(recovery.startsWith(QStringLiteral("ffff")));
    }
};

QTEST_GUILESS_MAIN(NamesTest)
#include "names_test.moc"
