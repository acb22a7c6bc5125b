#pragma once

class CQuilleryApp {
public:
    static int run(int argc, char** argv);
};
