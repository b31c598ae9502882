// qel-pack md5: one "<digest>  <file>" line per file, like md5sum.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "src/data/AesEncryptUtil.h"
#include "tools/pack/PackCommand.h"

namespace Qel::Pack {
namespace {

void SetupMd5(CLI::App& root, int& exitCode) {
    auto files = std::make_shared<std::vector<std::string>>();
    CLI::App* cmd = root.add_subcommand("md5", "Print the MD5 digest of each file");
    cmd->add_option("FILE", *files, "Files to digest")->required();
    cmd->callback([files, &exitCode] {
        for (const auto& file : *files) {
            std::string text, error;
            if (!ReadInput(file, text, error)) {
                ReportError("md5", error);
                exitCode = EXIT_BAD_INPUT;  // go on with the other files, as md5sum does
                continue;
            }
            std::printf("%s  %s\n", AesEncryptUtil::Md5Sum(text).c_str(), file.c_str());
        }
        std::fflush(stdout);
    });
}

}  // namespace
}  // namespace Qel::Pack

QEL_PACK_COMMAND("md5", Qel::Pack::SetupMd5);
