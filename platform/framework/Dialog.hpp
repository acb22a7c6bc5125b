#pragma once

#include "platform/framework/ComboBox.hpp"
#include "platform/framework/DialogTemplate.hpp"
#include "platform/framework/DialogUnits.hpp"
#include "platform/framework/EditField.hpp"
#include "platform/prompts/Prompts.hpp"

#include <QDialog>
#include <QRect>
#include <functional>
#include <map>
#include <vector>

namespace pf {

class DataExchange;

/// A modal dialog built from a template: its controls are laid out from dialog units of the
/// template's font and addressed by id. Where a text needs more room than its control's template
/// size gives, the units grow until it fits: every control keeps its place and order, and the
/// dialog grows with them, never below its template. Enter gives OK (the default button, or OK
/// itself when the dialog has none), Escape and the window's close button give Cancel; both go
/// through onOK and onCancel.
class Dialog : public QDialog {
    Q_OBJECT
public:
    explicit Dialog(const DialogTemplate& dialogTemplate, QWidget* parent = nullptr);
    ~Dialog() override;

    /// Initialises the dialog (onInitDialog) and runs it modally through the prompt seam.
    /// Without a parent the main window owns it. Returns IdOk or IdCancel.
    int doModal();

    /// Control `id`, or nullptr.
    QWidget* control(int id) const;
    ComboBox comboBox(int id) const;
    EditField editField(int id) const;
    /// Sets the text of edit field or label `id`.
    void setControlText(int id, const QString& text);
    /// Where control `id` is on the screen.
    QRect controlScreenRect(int id) const;
    /// The units the controls are laid out in: the font's, grown for the texts that need it.
    const DialogUnits& units() const { return units_; }

    /// Runs doDataExchange toward the controls (false) or from them (true).
    bool updateData(bool saveAndValidate);
    /// Centres the dialog over its owner, or over the screen when it has none.
    void centerWindow();

protected:
    /// Fills the controls from the fields; true lets the first control take the focus.
    virtual bool onInitDialog();
    /// Takes the values from the controls and closes with OK.
    virtual void onOK();
    /// Closes with Cancel.
    virtual void onCancel();
    virtual void doDataExchange(DataExchange&) {}

    /// Closes the dialog with IdOk or IdCancel.
    void endDialog(int result);
    /// Runs `handler` when button or check box `id` is clicked.
    void bindClicked(int id, std::function<void()> handler);
    /// Runs `handler` when the user picks an entry of list `id`.
    void bindSelectionChanged(int id, std::function<void()> handler);

    void accept() override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Placed {
        QWidget* widget;
        QRect rect; ///< in dialog units
    };
    QWidget* createControl(const DialogControl& control);
    /// Grows the units until every text has room, then places the controls and sizes the
    /// dialog in them.
    void layOutControls();

    const DialogUnits fontUnits_;
    DialogUnits units_;
    QSize size_; ///< the template's, in dialog units
    std::vector<Placed> placed_;
    std::map<int, QWidget*> controls_;
    std::map<int, std::function<void()>> clicked_;
    std::map<int, std::function<void()>> selectionChanged_;
    QWidget* firstFocus_ = nullptr;
};

} // namespace pf
