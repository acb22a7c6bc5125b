/*
 * Builds the box from its resource template and, when it opens, replaces the version text with
 * that of the running system: major 5, minor 2 and build 100 give "OS Ver 5.2 Build:100".
 */
#include "dialogs/CAboutDlg.hpp"

#include "platform/system/OsVersion.hpp"
#include "res/Dialogs.hpp"
#include "res/ResourceIds.hpp"

CAboutDlg::CAboutDlg() : pf::Dialog(res::dialog(res::IDD_ABOUT)) {}

bool CAboutDlg::onInitDialog() {
    pf::Dialog::onInitDialog();
    const pf::OsVersion version = pf::OsVersion::current();
    setControlText(res::IDC_OS_VERSION, QStringLiteral("OS Ver %1.%2 Build:%3")
                                            .arg(version.major)
                                            .arg(version.minor)
                                            .arg(version.build));
    // Centred at the size its texts gave it.
    centerWindow();
    return true;
}
