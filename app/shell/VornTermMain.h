// VornTerm's program entry: one instance per session, the suite services, the delegate and the
// shell with the "VornTerm" menu.
#pragma once

namespace vornterm {

struct VornTermMain {
    static int main(int argc, char* argv[]);
};

} // namespace vornterm
