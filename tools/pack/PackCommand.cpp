// The sub-command registry and the input/error helpers shared by the sub-commands.
#include "tools/pack/PackCommand.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <map>

#include "src/data/PackageReader.h"

namespace Qel::Pack {
namespace {
// Holds the table of sub-commands and the helpers they share for input and errors. The map is
// created on first use, because the registrations run during static initialisation, in no fixed
// order across files.
std::map<std::string, CommandSetup>& Registry() {
    static std::map<std::string, CommandSetup> registry;
    return registry;
}
}  // namespace

bool PackCommands::Register(const char* name, CommandSetup setup) {
    // If a name is registered twice, the first setup stays and the second is ignored.
    Registry().emplace(name, setup);
    return true;
}

std::vector<std::pair<std::string, CommandSetup>> PackCommands::All() {
    return {Registry().begin(), Registry().end()};
}

bool ReadInput(const std::string& path, std::string& out, std::string& error) {
    // A single dash also means standard input. Empty input is no error and gives an empty text.
    if (path.empty() || path == "-") {
        std::ios::sync_with_stdio(false);
        out.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        if (std::cin.bad()) {
            error = "cannot read standard input";
            return false;
        }
        return true;
    }
    auto text = PackageReader::ReadText(path);
    if (!text) {
        error = text.error();
        return false;
    }
    out = std::move(text).value();
    return true;
}

void ReportError(std::string_view command, std::string_view text) {
    std::string line(text);
    std::replace(line.begin(), line.end(), '\n', ' ');
    // A string_view need not end in a zero byte, so its length is passed along.
    std::fprintf(stderr, "qel-pack %.*s: %s\n", static_cast<int>(command.size()), command.data(),
                 line.c_str());
}

}  // namespace Qel::Pack
