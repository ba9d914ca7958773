// vt-replay: command-line entry point; all the work is in VtReplay.cpp.
#include "tools/vt-replay/VtReplay.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return vornterm::runVtReplay(args, std::cin, std::cout, std::cerr);
}
