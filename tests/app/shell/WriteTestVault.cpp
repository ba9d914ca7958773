// Writes a default vault document with the given settings switched on, for end-to-end tests:
// write-test-vault <vault.json> [startInMenuBarOnly] [hideDockIcon]
#include "core/library/TermVaultPayload.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string_view>

// Exits with 2 for a missing path or an unknown setting, 0 after writing; a setting may be named
// twice.
int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::cerr << "usage: write-test-vault <vault.json> [setting...]\n";
        return 2;
    }
    auto payload = vornterm::TermVaultPayload::defaultPayload();
    for (int i = 2; i < argc; ++i) {
        const std::string_view setting = argv[i];
        if (setting == "startInMenuBarOnly") {
            payload.settings.startInMenuBarOnly = true;
        } else if (setting == "hideDockIcon") {
            payload.settings.hideDockIcon = true;
        } else {
            std::cerr << "unknown setting " << setting << "\n";
            return 2;
        }
    }
    const std::filesystem::path path = argv[1];
    // Creates the parent directories first so a path inside a new directory can be written.
    std::filesystem::create_directories(path.parent_path());
    // The document is pretty-printed with a two-space indent; the temporary stream closes at the
    // end of this statement.
    std::ofstream(path) << payload.toJSON().dump(2);
    return 0;
}
