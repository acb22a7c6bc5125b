// Every dialog and message the program shows, at the desktop fonts Linux desktops use (and, run
// again by CTest, at a device pixel ratio of 2): each label, check box, radio button, button,
// group title and list entry has room for its whole text.
#include "dialogs/CAboutDlg.hpp"
#include "dialogs/COptionsDlg.hpp"
#include "find/FindBar.hpp"
#include "platform/prompts/DeviceFileDialog.hpp"
#include "platform/prompts/InteractivePrompts.hpp"
#include "tests/support/ScriptedPrompts.hpp"
#include "tests/support/TempDevice.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyleOption>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace testing_support;

namespace {

// The room the style gives a widget's text, and the text; an empty text for a widget without
// one (an edit field, a picture).
struct TextRoom {
    QString text;
    // In the widget's own coordinates, with the parts the style keeps for arrows, indicators or
    // frames left out.
    QRect room;
    // Handed to QFontMetrics when the text is measured. The default suits texts with a shortcut:
    // the ampersand in "&Find" takes no width. Labels and lists replace it.
    int flags = Qt::TextShowMnemonic;
};

// Tries the widget as a label, group box, list and button in turn. A widget that is none of these
// gives an empty text, which the callers skip.
TextRoom textRoomOf(QWidget& w) {
    QStyle* style = w.style();
    if (auto* label = qobject_cast<QLabel*>(&w)) {
        if (!label->pixmap().isNull())
            return {};
        // QLabel uses an indent of -1 for automatic, and that counts as 0 here. A margin of 2 with
        // an indent of 3 takes 5 pixels off each side, which is stricter than the label itself
        // where the indent applies to one side.
        const int margin = label->margin() + qMax(0, label->indent());
        return {label->text(), label->contentsRect().adjusted(margin, margin, -margin, -margin),
                label->wordWrap() ? Qt::TextWordWrap : 0};
    }
    if (auto* box = qobject_cast<QGroupBox*>(&w)) {
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.subControls = QStyle::SC_GroupBoxLabel;
        // The style works out this rectangle from the title in the option, so it can reach past a
        // narrow box. Cutting it to the box's own rectangle lets a long title show up as too wide.
        const QRect label =
            style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
        return {box->title(), label.intersected(box->rect())};
    }
    // A list shows each of its entries in turn in its closed box: the widest must fit.
    if (auto* box = qobject_cast<QComboBox*>(&w); box && !box->isEditable()) {
        QString widest;
        // Compares widths in pixels, not lengths, because a short text of broad letters can need
        // more room. A list without entries leaves widest empty and is skipped.
        for (int i = 0; i < box->count(); ++i)
            if (box->fontMetrics().horizontalAdvance(box->itemText(i)) >
                box->fontMetrics().horizontalAdvance(widest))
                widest = box->itemText(i);
        QStyleOptionComboBox option;
        option.initFrom(box);
        return {
            widest,
            style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box),
            0};
    }
    auto* button = qobject_cast<QAbstractButton*>(&w);
    if (!button)
        return {};
    QStyleOptionButton option;
    option.initFrom(button);
    // Check boxes and radio buttons use their own element, which leaves out the indicator. A push
    // button that is auto-default says so in the option, because a style may keep room for the
    // default frame.
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<QCheckBox*>(button))
        element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<QRadioButton*>(button))
        element = QStyle::SE_RadioButtonContents;
    else if (auto* push = qobject_cast<QPushButton*>(button); push && push->autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    QRect room = style->subElementRect(element, &option, button);
    // With contents starting at 10 and an icon 16 wide, the text's room starts at 30: the icon and
    // a gap of 4.
    if (!button->icon().isNull()) // the icon takes the contents' left part
        room.setLeft(room.left() + button->iconSize().width() + 4);
    return {button->text(), room};
}

// "text" (needs WxH, has WxH) for each shown text that does not fit its widget.
QStringList cutOffTexts(QWidget& dialog) {
    QStringList cut;
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        // isVisibleTo() asks whether the widget would show when the dialog does, so parts hidden
        // on purpose are left out.
        if (!w->isVisibleTo(&dialog))
            continue;
        const TextRoom t = textRoomOf(*w);
        if (t.text.isEmpty())
            continue;
        const QFontMetrics metrics(w->font());
        // Wrapped text is laid out in the room's width with practically unlimited height, which
        // tells how tall it becomes; a single long word can still come out wider. Other text is
        // measured unwrapped, with its line breaks kept.
        const QSize needs =
            t.flags & Qt::TextWordWrap
                ? metrics.boundingRect(QRect(0, 0, t.room.width(), 100000), t.flags, t.text).size()
                : metrics.size(t.flags, t.text);
        // A text that needs exactly the room it has fits.
        if (needs.width() > t.room.width() || needs.height() > t.room.height())
            cut << QStringLiteral("\"%1\" (needs %2x%3, has %4x%5)")
                       .arg(t.text)
                       .arg(needs.width())
                       .arg(needs.height())
                       .arg(t.room.width())
                       .arg(t.room.height());
    }
    return cut;
}

using Look = std::function<void(QWidget&)>;

// Runs a template dialog through the prompt seam, looking at it while it is shown.
void throughPrompts(pf::Dialog& dialog, const Look& look) {
    // The handler must be queued before doModal(), which does not return until the dialog is
    // answered. Rejected is given back so that nothing is accepted.
    ScriptedPrompts prompts;
    prompts.answerModal([&](QDialog& d) {
        look(d);
        return int(QDialog::Rejected);
    });
    dialog.doModal();
}

// Runs a message box as the person sees it, looking at it once it is up.
void messageBox(const QString& text, pf::MessageButtons buttons, pf::MessageIcon icon,
                const Look& look) {
    // The message box blocks in its own event loop, so the look has to come from a timer that
    // keeps running inside it.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopped before the look, so that events handled during it cannot start a second one.
        poll.stop();
        look(*box);
        // Ends the box's event loop, which lets the blocked call below return.
        box->done(QDialog::Rejected);
    });
    poll.start(5);
    pf::InteractivePrompts().messageBox({text, QStringLiteral("Quillery"), buttons, icon});
}

const QString LongPath = QStringLiteral(
    "\\My Documents\\Projects\\Quarterly planning and review\\Meeting notes of the team");

// Maps a dialog's name to a function that builds it, shows it, calls the look once it is up and
// takes it down again. The names serve as test data and as lookup keys. The dialogs are created
// when an entry is called, so they pick up the font set just before.
const std::map<QString, std::function<void(const Look&)>>& dialogs() {
    static const std::map<QString, std::function<void(const Look&)>> all = {
        {QStringLiteral("Options"),
         [](const Look& look) {
             COptionsDlg dialog;
             dialog.rootFolder = QStringLiteral("\\My Documents");
             dialog.NewNoteFormat = QStringLiteral("%f%m%d%y");
             dialog.NewNoteZoom = QStringLiteral("200");
             dialog.PreviewNoteZoom = QStringLiteral("None");
             dialog.NewNoteViewType = QStringLiteral("Typing");
             throughPrompts(dialog, look);
         }},
        {QStringLiteral("About"),
         [](const Look& look) {
             CAboutDlg dialog;
             throughPrompts(dialog, look);
         }},
        {QStringLiteral("Open"),
         [](const Look& look) {
             pf::DeviceFileDialog dialog(QStringLiteral("Notes (*.pwi)|*.pwi||"));
             dialog.setFolder(QStringLiteral("\\My Documents"));
             // Shown without a modal loop, so the look is called directly instead of through a
             // handler.
             dialog.show();
             look(dialog);
         }},
        {QStringLiteral("Find"),
         [](const Look& look) {
             // The strip above the tree, at the least width its layout lets the tree give it.
             QWidget tree;
             // The bar belongs to tree and is deleted with it.
             auto* bar = new FindBar(&tree);
             bar->showField(true);
             bar->showUnreadable(1234);
             // Read after the field and the count are switched on, since both can change the least
             // size. The bar gets the same size as its parent, so it has no room to spare.
             tree.resize(bar->minimumSizeHint());
             bar->resize(bar->minimumSizeHint());
             tree.show();
             look(*bar);
         }},
        {QStringLiteral("question"),
         [](const Look& look) {
             messageBox(QStringLiteral("Another program removed the note:\n%1\nSave it again?")
                            .arg(LongPath),
                        pf::MessageButtons::YesNo, pf::MessageIcon::Question, look);
         }},
        {QStringLiteral("warning"),
         [](const Look& look) {
             // Both places marked %1 are filled by the single arg() call, so the long path appears
             // twice.
             messageBox(QStringLiteral("Another program changed the note:\n%1\nYour version "
                                       "was saved beside it as:\n%1 (conflict)")
                            .arg(LongPath),
                        pf::MessageButtons::Ok, pf::MessageIcon::Warning, look);
         }},
    };
    return all;
}

} // namespace

// The data function crosses the table of dialogs with font families and sizes. The test sets the
// application font, opens the dialog through that table and fails with the list of texts that
// cutOffTexts() finds too large.
class DialogTextsFitTest : public QObject {
    Q_OBJECT
private slots:
    void everyTextFitsItsWidget_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("points");
        // The desktop's own font, then the families desktops ship, at larger sizes too.
        QStringList families = {QString()};
        // A family that is not installed is left out, because Qt would quietly put another font in
        // its place and the row would test that one.
        for (const QString& family : {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans"),
                                      QStringLiteral("Nimbus Sans")})
            if (QFontDatabase::hasFamily(family))
                families << family;
        // Six dialogs in three sizes give 18 rows for each family. A size of 0 keeps the desktop
        // font's own.
        for (const auto& [dialog, open] : dialogs())
            for (const QString& family : families)
                for (int points : {0, 11, 12})
                    QTest::addRow("%s, %s %d pt", qPrintable(dialog),
                                  family.isEmpty() ? "desktop font" : qPrintable(family), points)
                        << dialog << family << points;
    }

    void everyTextFitsItsWidget() {
        QFETCH(QString, dialog);
        QFETCH(QString, family);
        QFETCH(int, points);
        TempDevice device;
        // The Options and Open dialogs are both pointed at this folder.
        device.makeFolder(QStringLiteral("\\My Documents"));
        const QFont desktop = QApplication::font();
        // QVERIFY2 returns from the function when it fails, so the guard is what puts the font
        // back for the following rows in every case.
        const auto restore = qScopeGuard([&] { QApplication::setFont(desktop); });
        QFont font = desktop;
        if (!family.isEmpty())
            font.setFamily(family);
        if (points > 0)
            font.setPointSize(points);
        // Must come before the dialog is built, so that its layout is worked out with this font.
        QApplication::setFont(font);

        QStringList cut;
        int texts = 0;
        dialogs().at(dialog)([&](QWidget& shown) {
            // Each visible widget with a text adds 1.
            for (QWidget* w : shown.findChildren<QWidget*>())
                texts += w->isVisibleTo(&shown) && !textRoomOf(*w).text.isEmpty();
            cut = cutOffTexts(shown);
        });
        // Without this check a dialog that never appeared, or one without texts, would leave the
        // list of cut texts empty and pass.
        QVERIFY2(texts > 0, "the dialog was not looked at");
        QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("%1 at ratio %2: %3")
                                               .arg(dialog)
                                               .arg(qApp->devicePixelRatio())
                                               .arg(cut.join(u", "))));
    }
};

QTEST_MAIN(DialogTextsFitTest)
#include "dialog_texts_fit_test.moc"
