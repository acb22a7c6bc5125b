// The names the model makes: numbered names that never take an existing entry, storable names
// and recovery file names.
#include "model/IsNote.hpp"
#include "model/RecoveryFileName.hpp"
#include "model/UniquePath.hpp"
#include "tests/support/TempDevice.hpp"

#include <QTest>

using testing_support::TempDevice;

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
        QCOMPARE(UniquePath(folder, "Work", NoteExtension),
                 QStringLiteral("\\My Documents\\Work(1).pwi"));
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
        QCOMPARE(RecoveryFileName("\\A\\Plan.PWI", when),
                 QStringLiteral("Plan.PWI 2024-03-09 14-05-33.pwi"));
        QCOMPARE(RecoveryFileName("", when), QStringLiteral("Note 2024-03-09 14-05-33.pwi"));
    }
};

QTEST_GUILESS_MAIN(NamesTest)
#include "names_test.moc"
