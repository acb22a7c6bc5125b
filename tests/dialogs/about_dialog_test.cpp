// The About box: its texts, the running system's version, its place and how it closes.
#include "platform/system/OsVersion.hpp"
#include "res/Dialogs.hpp"
#include "res/ResourceIds.hpp"
#include "tests/dialogs/DialogDriver.hpp"
#include "tests/support/RunningApp.hpp"
#include "tests/support/ScriptedPrompts.hpp"
#include "tests/support/TempDevice.hpp"

#include <QLabel>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTest>

using namespace testing_support;

// The first test feeds release texts straight to pf::OsVersion. The others start the application,
// queue a handler with ScriptedPrompts and then route the About command; the handler runs while
// the dialog is up and copies what it sees into locals. The checks follow once the command has
// returned, because QVERIFY and QCOMPARE leave by a plain return, which a handler that gives back
// an int cannot use.
class AboutDialogTest : public QObject {
    Q_OBJECT
private slots:
    void kernelReleasesGiveMajorMinorAndBuild_data() {
        QTest::addColumn<QString>("release");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("build");
        // The build is the third number, 0; the 18 after the dash belongs to the suffix. QTest
        // turns these literals into QString to match the column.
        QTest::newRow("distribution suffix") << "6.1.0-18-amd64" << 6 << 1 << 0;
        QTest::newRow("three plain numbers") << "3.0.126" << 3 << 0 << 126;
        QTest::newRow("a fourth number is ignored") << "10.2.3.4" << 10 << 2 << 3;
        QTest::newRow("two numbers") << "5.15" << 5 << 15 << 0;
        // The 1 in "rc1" must not be taken for a build number.
        QTest::newRow("suffix after the minor") << "4.19-rc1" << 4 << 19 << 0;
        QTest::newRow("nothing numeric") << "unknown" << 0 << 0 << 0;
        QTest::newRow("empty") << "" << 0 << 0 << 0;
        // The major number is held at 999999999, which fits an int, and the ".1" behind it is
        // expected to give no minor number.
        QTest::newRow("absurdly long number stays in range")
            << "99999999999999999999.1" << 999999999 << 0 << 0;
    }

    void kernelReleasesGiveMajorMinorAndBuild() {
        QFETCH(QString, release);
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, build);
        const pf::OsVersion version = pf::OsVersion::fromRelease(release);
        QCOMPARE(version.major, major);
        QCOMPARE(version.minor, minor);
        QCOMPARE(version.build, build);
    }

    void aboutShowsTheProductAndTheRunningSystemsVersion() {
        TempDevice device;
        RunningApp app;
        QVERIFY(app.start());
        ScriptedPrompts prompts;
        QStringList texts;
        QString title;
        QPointF centre, frameCentre;
        bool hasIcon = false;
        qsizetype buttons = -1;
        // Queued before the command is routed, since the dialog is modal and the test cannot act
        // on it from outside. The locals are captured by reference and outlive the call.
        prompts.answerModal([&](QDialog& d) {
            for (int id : {res::IDC_PRODUCT, res::IDC_VERSION, res::IDC_OS_VERSION})
                texts << control<QLabel>(d, id)->text();
            title = d.windowTitle();
            // QRectF keeps the true middle, whereas QRect::center() rounds down: a width of 300
            // from 0 gives 150 here and 149 there.
            centre = QRectF(d.geometry()).center();
            frameCentre = QRectF(app.frame()->geometry()).center();
            for (QLabel* label : d.findChildren<QLabel*>())
                hasIcon = hasIcon || !label->pixmap().isNull();
            buttons = d.findChildren<QPushButton*>().size();
            // The dialog has no button to press, so the handler ends it with Escape.
            QTest::keyClick(&d, Qt::Key_Escape);
            return d.result();
        });
        app.frame()->routeCommand(res::ID_APP_ABOUT);
        // Shows that the handler ran; without it the locals would still hold their starting
        // values.
        QVERIFY(prompts.allAnswered());
        QCOMPARE(prompts.asked().at(0).dialogClass, QStringLiteral("CAboutDlg"));

        // The kernel release as Qt reads it, independently of the program's own reading.
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^(\\d+)\\.(\\d+)(?:\\.(\\d+))?"))
                .match(QSysInfo::kernelVersion());
        QVERIFY(match.hasMatch());
        // A release without a third number leaves capture 3 empty, and toInt() turns that into 0,
        // so "5.15" gives "OS Ver 5.15 Build:0".
        const QString expected = QStringLiteral("OS Ver %1.%2 Build:%3")
                                     .arg(match.captured(1).toInt())
                                     .arg(match.captured(2).toInt())
                                     .arg(match.captured(3).toInt());
        QCOMPARE(texts, QStringList({QStringLiteral("Quillery"),
                                     QStringLiteral("Version 1.2.0 , 11/09/02"), expected}));
        QCOMPARE(title, QStringLiteral("About Quillery"));
        QVERIFY(hasIcon);
        QCOMPARE(buttons, 0);
        // Window positions are whole pixels, so an odd difference in size cannot be centred
        // exactly; one pixel on either axis is allowed.
        QVERIFY2(qAbs(centre.x() - frameCentre.x()) <= 1 && qAbs(centre.y() - frameCentre.y()) <= 1,
                 qPrintable(QStringLiteral("%1,%2 vs %3,%4")
                                .arg(centre.x())
                                .arg(centre.y())
                                .arg(frameCentre.x())
                                .arg(frameCentre.y())));
    }

    void aboutClosesWithEnterEscapeOrItsCloseButton_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("Enter") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("close button") << 2;
    }

    void aboutClosesWithEnterEscapeOrItsCloseButton() {
        QFETCH(int, way);
        TempDevice device;
        RunningApp app;
        QVERIFY(app.start());
        ScriptedPrompts prompts;
        bool closed = false;
        prompts.answerModal([&](QDialog& d) {
            // Key clicks need the dialog to be active. If it never becomes so, closed stays false
            // and the check after the command fails.
            if (!QTest::qWaitForWindowActive(&d))
                return -1;
            if (way == 0)
                QTest::keyClick(&d, Qt::Key_Return);
            else if (way == 1)
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                d.close();
            // Read inside the handler, so the key or close() must have hidden the dialog by the
            // time it returns.
            closed = !d.isVisible();
            return d.result();
        });
        app.frame()->routeCommand(res::ID_APP_ABOUT);
        QVERIFY(closed);
        QVERIFY(app.doc()); // back to the main window with nothing changed
    }
};

QTEST_MAIN(AboutDialogTest)
#include "about_dialog_test.moc"
