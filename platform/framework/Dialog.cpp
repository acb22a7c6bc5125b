#include "platform/framework/Dialog.hpp"

#include "platform/framework/Application.hpp"
#include "platform/framework/DataExchange.hpp"
#include "platform/framework/FrameWindow.hpp"
#include "platform/framework/ImageList.hpp"
#include "platform/prompts/Prompts.hpp"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionButton>

namespace pf {
namespace {

// An edit field that keeps its selection while another control has the focus, so a button
// beside it can still replace the selected text.
class KeepSelectionEdit final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusOutEvent(QFocusEvent* event) override {
        const int start = selectionStart();
        const int length = selectedText().size();
        const bool caretAtStart = cursorPosition() == start;
        QLineEdit::focusOutEvent(event);
        if (start >= 0 && length > 0) {
            if (caretAtStart)
                setSelection(start + length, -length);
            else
                setSelection(start, length);
        }
    }
};

// The edit field of a combo box. When its editing ends with a text that equals an entry, Qt
// selects that entry and reports it as picked; the field tells that moment apart, because
// typing is never picking.
class ComboEdit final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

    /// True while the field's editing ends (Enter, or the focus leaving it).
    bool finishing() const { return finishing_; }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        finishing_ = true;
        QLineEdit::keyPressEvent(event);
        finishing_ = false;
    }
    void focusOutEvent(QFocusEvent* event) override {
        finishing_ = true;
        QLineEdit::focusOutEvent(event);
        finishing_ = false;
    }

private:
    bool finishing_ = false;
};

// The template's family at the desktop's font size: a dialog reads like the rest of the
// desktop, and its dialog units grow with the font. Where the template's family is not
// installed, the desktop's own font stands in for it.
QFont templateFont(const DialogTemplate& dialogTemplate) {
    QFont font = QApplication::font();
    if (QFontDatabase::hasFamily(dialogTemplate.fontFamily))
        font.setFamily(dialogTemplate.fontFamily);
    return font;
}

// The size a text control needs to show its whole text; an empty size for the other controls.
QSize roomForText(QWidget& widget) {
    if (auto* button = qobject_cast<QPushButton*>(&widget)) {
        // The style's frame and margins around the text, without the least width some styles
        // give every button with a text (which is no room the text needs).
        QStyleOptionButton option;
        option.initFrom(button);
        if (button->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        if (button->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        return button->style()->sizeFromContents(QStyle::CT_PushButton, &option, text, button);
    }
    if (qobject_cast<QCheckBox*>(&widget))
        return widget.sizeHint();
    if (auto* label = qobject_cast<QLabel*>(&widget); label && label->pixmap().isNull())
        return label->sizeHint();
    return {};
}

// A label whose name is its text tells a screen reader the new text.
void setLabelText(QLabel& label, const QString& text) {
    if (label.text() == text)
        return;
    label.setText(text);
    if (label.accessibleName().isEmpty() && QAccessible::isActive()) {
        QAccessibleEvent event(&label, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QString objectNameOf(const DialogControl& control, int index) {
    if (control.id == IdOkButton)
        return QStringLiteral("okButton");
    if (control.id >= 0)
        return QStringLiteral("control%1").arg(control.id);
    return QStringLiteral("static%1").arg(index);
}

} // namespace

Dialog::Dialog(const DialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent), fontUnits_(templateFont(dialogTemplate)), units_(fontUnits_),
      size_(dialogTemplate.size) {
    setObjectName(QStringLiteral("dialog%1").arg(dialogTemplate.id));
    setWindowTitle(dialogTemplate.caption);
    setFont(templateFont(dialogTemplate));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Created in template order, so the focus moves in that order too.
    for (std::size_t i = 0; i < dialogTemplate.controls.size(); ++i) {
        const DialogControl& item = dialogTemplate.controls[i];
        QWidget* widget = createControl(item);
        widget->setObjectName(objectNameOf(item, static_cast<int>(i)));
        // A control's text or its label names it otherwise, and a label's name follows
        // its text as it changes.
        if (!item.accessibleName.isEmpty())
            widget->setAccessibleName(item.accessibleName);
        if (item.id >= 0)
            controls_[item.id] = widget;
        if (!firstFocus_ && widget->focusPolicy() & Qt::TabFocus)
            firstFocus_ = widget;
        placed_.push_back({widget, QRect(item.pos, item.size)});
    }
    layOutControls();
    for (std::size_t i = 0; i < dialogTemplate.controls.size(); ++i) {
        const DialogControl& item = dialogTemplate.controls[i];
        if (item.labelFor < 0)
            continue;
        auto* label = findChild<QLabel*>(objectNameOf(item, static_cast<int>(i)));
        if (QWidget* buddy = control(item.labelFor); label && buddy)
            label->setBuddy(buddy);
    }
}

Dialog::~Dialog() = default;

void Dialog::layOutControls() {
    units_ = fontUnits_;
    for (const Placed& placed : placed_)
        units_ = units_.grownToHold(placed.rect.size(), roomForText(*placed.widget));
    for (const Placed& placed : placed_) {
        QRect rect = units_.toPixels(placed.rect);
        // The template gives a list's dropped-down size; the closed box is one line high.
        if (const auto* box = qobject_cast<QComboBox*>(placed.widget))
            rect.setHeight(qMin(rect.height(), box->sizeHint().height()));
        placed.widget->setGeometry(rect);
    }
    setFixedSize(units_.toPixels(size_));
}

QWidget* Dialog::createControl(const DialogControl& item) {
    const QRect rect = fontUnits_.toPixels(QRect(item.pos, item.size));
    QWidget* widget = nullptr;
    switch (item.kind) {
    case DialogControl::Kind::Label:
    case DialogControl::Kind::CenteredLabel: {
        auto* label = new QLabel(item.text, this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(
            (item.kind == DialogControl::Kind::Label ? Qt::AlignLeft : Qt::AlignHCenter) |
            Qt::AlignTop);
        widget = label;
        break;
    }
    case DialogControl::Kind::Icon: {
        auto* label = new QLabel(this);
        const int side = qMin(rect.width(), rect.height());
        const QIcon icon = ImageList(item.text, item.pictureWidth, QColor()).icon(0);
        label->setPixmap(icon.pixmap(QSize(side, side), devicePixelRatioF()));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        widget = label;
        break;
    }
    case DialogControl::Kind::CheckBox: {
        auto* box = new QCheckBox(item.text, this);
        connect(box, &QCheckBox::clicked, this, [this, id = item.id] {
            if (auto handler = clicked_.find(id); handler != clicked_.end())
                handler->second();
        });
        widget = box;
        break;
    }
    case DialogControl::Kind::PushButton:
    case DialogControl::Kind::DefaultButton: {
        auto* button = new QPushButton(item.text, this);
        button->setDefault(item.kind == DialogControl::Kind::DefaultButton);
        connect(button, &QPushButton::clicked, this, [this, id = item.id] {
            if (id == IdOkButton)
                accept();
            else if (id == IdCancelButton)
                reject();
            else if (auto handler = clicked_.find(id); handler != clicked_.end())
                handler->second();
        });
        widget = button;
        break;
    }
    case DialogControl::Kind::EditField:
        widget = new KeepSelectionEdit(this);
        break;
    case DialogControl::Kind::DropDownList:
    case DialogControl::Kind::ComboBox: {
        auto* box = new QComboBox(this);
        const bool editable = item.kind == DialogControl::Kind::ComboBox;
        if (editable) {
            box->setLineEdit(new ComboEdit(box));
            box->setInsertPolicy(QComboBox::NoInsert);
            box->setCompleter(nullptr); // typing never completes from the entries
        }
        box->addItems(item.items);
        box->setCurrentIndex(-1);
        // The items that fit the dropped-down size the template gives, below the closed box.
        const int closed = qMin(rect.height(), box->sizeHint().height());
        const int line = qMax(1, box->fontMetrics().height());
        box->setMaxVisibleItems(qMax(1, (rect.height() - closed) / line));
        connect(box, &QComboBox::activated, this, [this, box, id = item.id] {
            if (const auto* edit = dynamic_cast<const ComboEdit*>(box->lineEdit());
                edit && edit->finishing())
                return;
            if (auto handler = selectionChanged_.find(id); handler != selectionChanged_.end())
                handler->second();
        });
        widget = box;
        break;
    }
    }
    return widget;
}

int Dialog::doModal() {
    if (!parentWidget()) {
        if (Application* app = Application::instance(); app && app->mainWindow())
            setParent(app->mainWindow(), windowFlags());
    }
    if (onInitDialog() && firstFocus_)
        firstFocus_->setFocus(Qt::OtherFocusReason);
    return Prompts::runModal(*this) == QDialog::Accepted ? IdOk : IdCancel;
}

QWidget* Dialog::control(int id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

ComboBox Dialog::comboBox(int id) const {
    return ComboBox(qobject_cast<QComboBox*>(control(id)));
}

EditField Dialog::editField(int id) const {
    return EditField(qobject_cast<QLineEdit*>(control(id)));
}

void Dialog::setControlText(int id, const QString& text) {
    QWidget* widget = control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(widget)) {
        setLabelText(*label, text);
        layOutControls();
    }
}

QRect Dialog::controlScreenRect(int id) const {
    QWidget* widget = control(id);
    if (!widget)
        return QRect();
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

bool Dialog::updateData(bool saveAndValidate) {
    DataExchange exchange(*this, saveAndValidate);
    doDataExchange(exchange);
    return true;
}

void Dialog::centerWindow() {
    QRect over;
    if (QWidget* owner = parentWidget())
        over = QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    else if (QScreen* screen = this->screen())
        over = screen->availableGeometry();
    if (over.isValid())
        // The client areas' centres meet; the window manager adds the frames around them.
        setGeometry(over.x() + (over.width() - width()) / 2,
                    over.y() + (over.height() - height()) / 2, width(), height());
}

bool Dialog::onInitDialog() {
    updateData(false);
    return true;
}

void Dialog::onOK() {
    if (updateData(true))
        endDialog(IdOk);
}

void Dialog::onCancel() {
    endDialog(IdCancel);
}

void Dialog::endDialog(int result) {
    done(result == IdOk ? QDialog::Accepted : QDialog::Rejected);
}

void Dialog::bindClicked(int id, std::function<void()> handler) {
    clicked_[id] = std::move(handler);
}

void Dialog::bindSelectionChanged(int id, std::function<void()> handler) {
    selectionChanged_[id] = std::move(handler);
}

void Dialog::accept() {
    onOK();
}

void Dialog::reject() {
    onCancel();
}

void Dialog::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // The default button (a focused push button is the default while it has the focus)
        // takes Enter; a dialog without one closes with OK.
        for (const QPushButton* button : findChildren<QPushButton*>())
            if (button->isVisible() && button->isDefault())
                return QDialog::keyPressEvent(event);
        event->accept();
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace pf
