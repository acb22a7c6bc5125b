#include "app/CQuilleryApp.hpp"

#include <QApplication>

int CQuilleryApp::run(int argc, char** argv) {
    QApplication qapp(argc, argv);
    return 0;
}
