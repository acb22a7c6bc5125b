#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <vector>

namespace pf {

/// One control of a dialog template. Positions and sizes are in dialog units; a list's size is
/// its dropped-down size.
struct DialogControl {
    enum class Kind {
        Label,         ///< left-aligned static text
        CenteredLabel, ///< centred static text
        Icon,          ///< a picture; `text` names its vector resource
        CheckBox,      ///< ticks and clears itself
        PushButton,
        DefaultButton, ///< the push button that Enter presses
        EditField,     ///< bordered, scrolls sideways
        DropDownList,  ///< pick an item only
        ComboBox,      ///< type any text or pick an item
    };

    Kind kind = Kind::Label;
    int id = -1; ///< -1 for a control that is never addressed
    QString text;
    QPoint pos;
    QSize size;
    QStringList items;      ///< the items of a list, in order
    QString accessibleName; ///< for controls whose text or label does not say what they are
    int labelFor = -1;      ///< for a Label: the id of the control it names (its buddy)
    int pictureWidth = 0;   ///< for an Icon: the width of one picture in its strip
};

/// A dialog described as data: the dialog builds itself from it.
struct DialogTemplate {
    int id = 0;
    QString caption;
    QSize size; ///< client area, in dialog units
    QString fontFamily;
    int pointSize = 8;
    unsigned style = 0;
    unsigned exStyle = 0;
    std::vector<DialogControl> controls; ///< in template order, which is also the focus order
};

/// Command ids of the two standard buttons.
inline constexpr int IdOkButton = 1;
inline constexpr int IdCancelButton = 2;

} // namespace pf
