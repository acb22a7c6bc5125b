#pragma once

namespace pf {

/// Style bits of a tree window, numbered as the handheld's tree control numbers them.
enum TreeStyle : unsigned {
    TVS_HASBUTTONS = 0x01,    ///< a folder shows an open/close button
    TVS_HASLINES = 0x02,      ///< dotted lines join each item to its parent and siblings
    TVS_LINESATROOT = 0x04,   ///< top-level items get lines and buttons too
    TVS_EDITLABELS = 0x08,    ///< labels can be edited in place
    TVS_SHOWSELALWAYS = 0x20, ///< the selection stays highlighted without the focus
};

} // namespace pf
