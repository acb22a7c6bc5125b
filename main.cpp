/*
 * Hands the command line to the application object, whose result becomes the exit status.
 */
#include "app/CQuilleryApp.hpp"

int main(int argc, char** argv) {
    CQuilleryApp app;
    return app.run(argc, argv);
}
