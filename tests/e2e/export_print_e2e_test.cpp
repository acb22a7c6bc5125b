// Export... and Print... from the tree's context menu through the real main window: offered
// after the design's items for a note and grayed on a folder, the file and print dialogs
// answered through the prompt seam, and what leaves is what the pane shows.
#include "app/CQuilleryDoc.hpp"
#include "notepane/CNotesPreview.hpp"
#include "platform/tree/TreeControl.hpp"
#include "res/ResourceIds.hpp"
#include "tests/support/Person.hpp"
#include "tests/support/RunningApp.hpp"
#include "tests/support/ScriptedPrompts.hpp"
#include "tests/support/TempDevice.hpp"
#include "tree/CQuilleryView.hpp"

#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using pf::TreeItem;
using testing_support::RunningApp;
using namespace testing_support::person;

namespace {

const QString Root = QStringLiteral("\\My Documents");

QByteArray readHostFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ids of a menu's commands in order, separators left out.
QList<int> commandsOf(const pf::Menu& menu) {
    QList<int> ids;
    for (const auto& item : menu.items())
        if (!item.separator)
            ids << item.id;
    return ids;
}

// The window started on a device holding the empty note "List.pwi" in the root folder, with
// auto-save on.
struct ListWindow {
    testing_support::TempDevice device;
    testing_support::ScriptedPrompts prompts;
    RunningApp app;

    bool start() {
        device.writeFile(Root + "\\List.pwi");
        turnOnAutoSave();
        return app.start() && QTest::qWaitForWindowActive(app.frame());
    }
    pf::TreeControl& tree() { return app.treeControl(); }
    TreeItem list() { return itemNamed(tree(), "List.pwi"); }
    void rightClickList() { rightClick(app, tree(), list()); }
};

} // namespace

class ExportPrintEndToEndTest : public QObject {
    Q_OBJECT

    QTemporaryDir outside_;

private slots:
    void init() { QVERIFY(outside_.isValid()); }

    // The menu ends with Export... and Print..., enabled on a note, grayed on a folder, where
    // choosing them anyway does nothing.
    void exportAndPrintComeLastAndAreGrayedOnAFolder() {
        testing_support::TempDevice device;
        testing_support::ScriptedPrompts prompts;
        device.writeFile(Root + "\\Work\\w.pwi");
        RunningApp app;
        QVERIFY(app.start());
        QVERIFY(QTest::qWaitForWindowActive(app.frame()));
        pf::TreeControl& tree = app.treeControl();
        const TreeItem work = itemNamed(tree, "Work");
        tree.expand(work);

        prompts.answerPopup(0);
        rightClick(app, tree, itemNamed(tree, "w.pwi", work));
        const pf::Menu& noteMenu = prompts.asked().back().popup.menu;
        const QList<int> ids = commandsOf(noteMenu);
        QCOMPARE(ids.mid(ids.size() - 3),
                 (QList<int>{res::ID_BEAM_NOTE, res::ID_EXPORT_NOTE, res::ID_PRINT_NOTE}));
        QCOMPARE(noteMenu.find(res::ID_EXPORT_NOTE)->text, QStringLiteral("Export..."));
        QCOMPARE(noteMenu.find(res::ID_PRINT_NOTE)->text, QStringLiteral("Print..."));
        QVERIFY(!noteMenu.find(res::ID_EXPORT_NOTE)->grayed);
        QVERIFY(!noteMenu.find(res::ID_PRINT_NOTE)->grayed);

        for (const int command : {res::ID_EXPORT_NOTE, res::ID_PRINT_NOTE}) {
            prompts.answerPopup(command);
            rightClick(app, tree, work);
            const pf::Menu& folderMenu = prompts.asked().back().popup.menu;
            QVERIFY(folderMenu.find(res::ID_EXPORT_NOTE)->grayed);
            QVERIFY(folderMenu.find(res::ID_PRINT_NOTE)->grayed);
        }
        QVERIFY(prompts.allAnswered()); // no file or print dialog was asked for
        QCOMPARE(prompts.asked().size(), std::size_t(3));
        app.close();
    }

    // Export asks for a file outside the storage and writes the note with its unsaved edits.
    void exportWritesWhatThePaneShowsToTheChosenFile() {
        ListWindow w;
        QVERIFY(w.start());
        tap(w.tree(), w.list());
        typeInNote(w.app, "milk and bread");

        const QString txt = outside_.filePath(QStringLiteral("list.txt"));
        const QString png = outside_.filePath(QStringLiteral("list.png"));
        w.prompts.answerPopup(res::ID_EXPORT_NOTE);
        w.prompts.answerSaveFile(txt);
        w.rightClickList();
        w.prompts.answerPopup(res::ID_EXPORT_NOTE);
        w.prompts.answerSaveFile(png);
        w.rightClickList();
        QVERIFY(w.prompts.allAnswered());

        const auto& asked = w.prompts.asked()[1];
        QCOMPARE(asked.kind, testing_support::ScriptedPrompts::Asked::Kind::SaveFile);
        QCOMPARE(asked.saveFile.initialName, QStringLiteral("List.pdf"));
        for (const char* pattern : {"*.pdf", "*.png", "*.svg", "*.txt"})
            QVERIFY2(asked.saveFile.filter.contains(QLatin1String(pattern)),
                     qPrintable(asked.saveFile.filter));
        QCOMPARE(readHostFile(txt), QByteArray("milk and bread"));
        QVERIFY(!QImage(png).isNull());
        QCOMPARE(w.prompts.messages().size(), std::size_t(0));
        w.app.close();
    }

    void aCancelledOrFailedExportWritesNothing() {
        ListWindow w;
        QVERIFY(w.start());
        w.prompts.answerPopup(res::ID_EXPORT_NOTE);
        w.prompts.answerSaveFile(std::nullopt);
        w.rightClickList();
        QCOMPARE(w.prompts.messages().size(), std::size_t(0));

        const QString doc = outside_.filePath(QStringLiteral("list.doc"));
        w.prompts.answerPopup(res::ID_EXPORT_NOTE);
        w.prompts.answerSaveFile(doc);
        w.prompts.answerMessage(pf::IdOk);
        w.rightClickList();
        QVERIFY(w.prompts.allAnswered());
        const std::vector<pf::MessageRequest> messages = w.prompts.messages();
        QCOMPARE(messages.size(), std::size_t(1));
        QVERIFY2(messages[0].text.contains(QLatin1String(".pdf, .png, .svg or .txt")),
                 qPrintable(messages[0].text));
        QCOMPARE(messages[0].icon, pf::MessageIcon::Error);
        QVERIFY(!QFileInfo::exists(doc));
        QCOMPARE(w.device.readFile(Root + "\\List.pwi"), QByteArray());
        w.app.close();
    }

    // Print shows Qt's print dialog; the printer it leaves set up prints the note's text.
    void printPrintsTheNoteOnThePrinterChosen() {
        ListWindow w;
        QVERIFY(w.start());
        tap(w.tree(), w.list());
        typeInNote(w.app, "printed words");

        const QString pdf = outside_.filePath(QStringLiteral("printed.pdf"));
        w.prompts.answerPopup(res::ID_PRINT_NOTE);
        w.prompts.answerModal([&](QDialog& dialog) {
            auto* print = qobject_cast<QPrintDialog*>(&dialog);
            if (!print)
                return int(QDialog::Rejected);
            print->printer()->setOutputFormat(QPrinter::PdfFormat);
            print->printer()->setOutputFileName(pdf);
            return int(QDialog::Accepted);
        });
        w.rightClickList();
        QVERIFY(w.prompts.allAnswered());
        QCOMPARE(w.prompts.asked()[1].dialogClass, QStringLiteral("QPrintDialog"));
        QVERIFY(QFileInfo(pdf).size() > 0);
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY2(text.waitForFinished(20000), "pdftotext (build.sh installs poppler-utils)");
        QVERIFY(text.readAllStandardOutput().contains("printed words"));

        // A print dialog cancelled prints nothing.
        QFile::remove(pdf);
        w.prompts.answerPopup(res::ID_PRINT_NOTE);
        w.prompts.answerModal([](QDialog&) { return int(QDialog::Rejected); });
        w.rightClickList();
        QVERIFY(!QFileInfo::exists(pdf));
        QCOMPARE(w.prompts.messages().size(), std::size_t(0));
        w.app.close();
    }
};

QTEST_MAIN(ExportPrintEndToEndTest)
#include "export_print_e2e_test.moc"
