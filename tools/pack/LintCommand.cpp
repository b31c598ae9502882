// qel-pack lint SRC: reports unreachable chapters and items, endings with a witness list
// of choices (or why none reaches them), missing media, unknown roles and dangling
// references, with file and line. Exit 1 when there are errors.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "tools/pack/PackCommand.h"
#include "tools/story/StoryLinter.h"

namespace Qel::Pack {
namespace {

struct LintArgs {
    std::string source;  // story folder
    int release = 0;     // release to lint (0: the newest)
};

void SetupLint(CLI::App& root, int& exitCode) {
    auto args = std::make_shared<LintArgs>();
    CLI::App* cmd = root.add_subcommand("lint", "Check a story folder");
    cmd->add_option("SRC", args->source, "Story folder (content/<story>)")->required();
    cmd->add_option("--release", args->release, "Release to check (default: the newest the source holds)");
    cmd->callback([args, &exitCode] {
        auto result = Story::StoryLinter::Lint(args->source, args->release);
        for (auto& d : result.diags) std::printf("%s\n", d.Format().c_str());
        std::printf("qel-pack lint: %d error(s), of which %d missing media\n", result.Errors(),
                    result.MissingMedia());
        std::fflush(stdout);
        exitCode = result.Errors() > 0 ? 1 : 0;
    });
}

}  // namespace
}  // namespace Qel::Pack

QEL_PACK_COMMAND("lint", Qel::Pack::SetupLint);
