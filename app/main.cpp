// VornTerm's entry point.
#include "app/shell/VornTermMain.h"

int main(int argc, char* argv[]) {
    return vornterm::VornTermMain::main(argc, argv);
}
