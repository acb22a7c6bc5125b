#pragma once

#include "platform/framework/Dialog.hpp"

/// The About box: the product, its version, its maker and the operating system's version.
class CAboutDlg : public pf::Dialog {
    Q_OBJECT
public:
    CAboutDlg();

protected:
    bool onInitDialog() override;
};
