#include "app/CQuilleryApp.hpp"

int main(int argc, char** argv) { return CQuilleryApp::run(argc, argv); }
