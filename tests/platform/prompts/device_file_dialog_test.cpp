// The interactive template browse: the device's storage only, from "\", giving device paths.
#include "platform/prompts/DeviceFileDialog.hpp"
#include "tests/support/TempDevice.hpp"

#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

using testing_support::TempDevice;

namespace {

// Reads the rows in order through the child widget named "entries", so the tests compare what the
// list shows. The lookup depends on that object name.
QStringList shown(pf::DeviceFileDialog& dialog) {
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("entries"));
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

// Opens an entry as the keyboard does: it is made current, then Return is pressed. An unknown name
// presses nothing, and the caller's next check of the folder or list shows the miss.
void activate(pf::DeviceFileDialog& dialog, const QString& name) {
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("entries"));
    const auto found = list->findItems(name, Qt::MatchExactly);
    if (!found.isEmpty()) {
        list->setCurrentItem(found.first());
        QTest::keyClick(list, Qt::Key_Return);
    }
}

} // namespace

class DeviceFileDialogTest : public QObject {
    Q_OBJECT
private slots:
    void browsesTheStorageFromItsRootAndGivesADevicePath() {
        TempDevice device;
        device.writeFile(QStringLiteral("\\My Documents\\Templates\\Lined.pwi"));
        // The filter is written *.pwi, so this name is listed only if extensions match without
        // case.
        device.writeFile(QStringLiteral("\\My Documents\\Templates\\Grid.PWI"));
        device.writeFile(QStringLiteral("\\My Documents\\readme.txt"));
        device.writeFile(QStringLiteral("\\My Documents\\b.pwi"));
        // Lies outside the device's storage and is reached through the link made below. It has to
        // outlive the dialog's listing, or the link would lead to no folder.
        QTemporaryDir outside;
        std::filesystem::create_directory_symlink(outside.path().toStdString(),
                                                  device.host(QStringLiteral("\\My Documents")) /
                                                      "Outside");

        pf::DeviceFileDialog dialog(QStringLiteral("ink notes(*.pwi)|*.pwi||"));
        dialog.show();
        // The key presses and clicks below are meant for a window that is up and active.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(dialog.folder(), QStringLiteral("\\"));
        // The root has no parent to go up to.
        QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("up"))->isEnabled());
        QCOMPARE(shown(dialog), QStringList{QStringLiteral("My Documents")});

        activate(dialog, QStringLiteral("My Documents"));
        QCOMPARE(dialog.folder(), QStringLiteral("\\My Documents"));
        // Folders first, a link to a folder among them; other files are not shown.
        QCOMPARE(shown(dialog), QStringList({QStringLiteral("Outside"), QStringLiteral("Templates"),
                                             QStringLiteral("b.pwi")}));

        activate(dialog, QStringLiteral("Templates"));
        QCOMPARE(shown(dialog),
                 QStringList({QStringLiteral("Grid.PWI"), QStringLiteral("Lined.pwi")}));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("up")), Qt::LeftButton);
        QCOMPARE(dialog.folder(), QStringLiteral("\\My Documents"));
        activate(dialog, QStringLiteral("Templates"));
        // Enter opens folders; a double-click on a file chooses it.
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("entries"));
        // Row 1 is Lined.pwi, as the list compared above shows. The rectangle is in viewport
        // coordinates, so the clicks go to the viewport and not to the list widget.
        const QRect lined = list->visualItemRect(list->item(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, lined.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, lined.center());
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.selectedPath(), QStringLiteral("\\My Documents\\Templates\\Lined.pwi"));
    }

    void refusesFoldersOutsideTheStorage() {
        TempDevice device;
        pf::DeviceFileDialog dialog(QStringLiteral("ink notes(*.pwi)|*.pwi||"));
        // The parent of the root, two steps up from one level down, a folder that does not exist,
        // and a host path without the leading backslash.
        for (const char* path : {"\\..", "\\My Documents\\..\\..", "\\Missing", "/etc"})
            QVERIFY2(!dialog.setFolder(QLatin1String(path)), path);
        // A refused call leaves the current folder as it was.
        QCOMPARE(dialog.folder(), QStringLiteral("\\"));
        QVERIFY(!dialog.selectedPath());
    }
};

QTEST_MAIN(DeviceFileDialogTest)
#include "device_file_dialog_test.moc"
