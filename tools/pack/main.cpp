// qel-pack: the content compiler's command line. Sub-commands register themselves
// (PackCommand.h); this file only builds the root app and runs the chosen one.
#include <CLI/CLI.hpp>

#include "tools/pack/PackCommand.h"

int main(int argc, char** argv) {
    CLI::App app{"qel-pack: builds, checks and inspects the story's encrypted data files"};
    app.require_subcommand(1);
    int exitCode = 0;
    for (const auto& [name, setup] : Qel::Pack::PackCommands::All()) setup(app, exitCode);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    return exitCode;
}
