#pragma once

#include <QString>

namespace pf {

class Dialog;

/// Moves values between a dialog's fields and its controls: toward the controls when the
/// dialog opens, from them at OK.
class DataExchange {
public:
    DataExchange(Dialog& dialog, bool saving) : dialog_(dialog), saving_(saving) {}

    /// True when the values go from the controls into the fields.
    bool saving() const { return saving_; }

    /// A check box: nonzero ticks it; ticked gives 1, clear 0.
    void checkBox(int id, int& value);
    /// An edit field's text, both ways.
    void editText(int id, QString& value);
    /// A drop-down list by text: selects the first item that begins with the text, ignoring
    /// letter case (nothing for the empty text); gives the selected item's text or "".
    void listText(int id, QString& value);
    /// A drop-down list by position: selects item `value` (nothing when there is none);
    /// gives the selected position, -1 when nothing is selected.
    void listIndex(int id, int& value);
    /// A combo box with an edit field: as listText, but a text that no entry begins with is
    /// put into the edit field as it is; gives the edit field's text.
    void comboText(int id, QString& value);

private:
    Dialog& dialog_;
    bool saving_;
};

} // namespace pf
