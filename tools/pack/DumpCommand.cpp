// qel-pack dump: decrypts a story file, reads it with the game's own reader and writes the
// records back as JSON (declaration order, defaults filled in, unknown keys dropped).
#include <CLI/CLI.hpp>

#include <cstdio>

#include "src/data/PackageReader.h"
#include "tools/pack/PackCommand.h"

namespace Qel::Pack {
namespace {

struct DumpOptions {
    std::string kind;  // config, base, read or content
    std::string file;  // the encrypted file
};

template <class T>
Eng::Result<std::string> DumpAs(const std::string& text) {
    T record{};
    if (auto st = PackageReader::ParseEncrypted(text, record); !st) return Eng::Fail(st.error());
    return RecordJson::ToJson(record);
}

void SetupDump(CLI::App& root, int& exitCode) {
    auto options = std::make_shared<DumpOptions>();
    CLI::App* cmd = root.add_subcommand("dump", "Decrypt a story file and print its records as JSON");
    cmd->add_option("--kind", options->kind, "What the file is")
        ->required()
        ->check(CLI::IsMember({"config", "base", "read", "content"}));
    cmd->add_option("FILE", options->file, "The encrypted file")->required();
    cmd->callback([options, &exitCode] {
        std::string text, error;
        if (!ReadInput(options->file, text, error)) {
            ReportError("dump", error);
            exitCode = EXIT_BAD_INPUT;
            return;
        }
        Eng::Result<std::string> json = Eng::Fail("unknown kind");
        if (options->kind == "config")
            json = DumpAs<JPackConfigInfo>(text);
        else if (options->kind == "base")
            json = DumpAs<JGameDataMaps>(text);
        else if (options->kind == "read")
            json = DumpAs<JReadDataMaps>(text);
        else
            json = DumpAs<ChapterContent>(text);
        if (!json) {
            ReportError("dump", options->file + ": " + json.error());
            exitCode = EXIT_BAD_INPUT;
            return;
        }
        std::string out = std::move(json).value();
        out += '\n';
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
    });
}

}  // namespace
}  // namespace Qel::Pack

QEL_PACK_COMMAND("dump", Qel::Pack::SetupDump);
