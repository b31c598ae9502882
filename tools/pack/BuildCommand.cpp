// qel-pack build SRC --out DIR [--release N]: compiles a story folder into the packed
// assets and the server's content folder (tools/story does the work).
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>

#include "tools/pack/PackCommand.h"
#include "tools/story/StoryCompiler.h"

namespace Qel::Pack {
namespace {

// Adds the build sub-command, which turns its command-line values into BuildOptions and runs the
// story compiler. CLI11 fills BuildArgs while parsing and then runs the callback. Progress goes to
// standard output and diagnostics to standard error, and the exit status is 0 or 1.
struct BuildArgs {
    std::string source;   // story folder
    std::string out;      // output folder
    int release = 1;      // release number
    std::string builtin;  // the repository's assets folder
};

void SetupBuild(CLI::App& root, int& exitCode) {
    auto args = std::make_shared<BuildArgs>();
    CLI::App* cmd =
        root.add_subcommand("build", "Compile a story folder into packed assets and server content");
    cmd->add_option("SRC", args->source, "Story folder (content/<story>)")->required();
    cmd->add_option("--out", args->out, "Output folder (gets assets/ and server/)")->required();
    cmd->add_option("--release", args->release, "Release number to build")->check(CLI::PositiveNumber);
    cmd->add_option("--builtin", args->builtin,
                    "The application's built-in assets folder (default: <SRC>/../../assets when it exists)");
    // Runs after SetupBuild has returned, so it shares ownership of args. exitCode is held by
    // reference and must outlive the parse.
    cmd->callback([args, &exitCode] {
        namespace fs = std::filesystem;
        Story::BuildOptions opt;
        opt.source = args->source;
        opt.out = args->out;
        opt.release = args->release;
        std::error_code ec;
        if (!args->builtin.empty()) {
            opt.builtinAssets = args->builtin;
        } else {
            // For /repo/content/demo this gives /repo/assets. The path is made absolute first,
            // because a short relative one may not have two parents to strip.
            fs::path guess =
                fs::absolute(opt.source, ec).lexically_normal().parent_path().parent_path() / "assets";
            // With the error code a missing folder does not throw; the option just stays unset.
            if (fs::is_directory(guess, ec)) opt.builtinAssets = guess;
        }
        opt.progress = [](const std::string& line) {
            std::printf("qel-pack build: %s\n", line.c_str());
            std::fflush(stdout);
        };
        std::vector<Story::Diagnostic> diags;
        bool ok = Story::StoryCompiler::Build(opt, diags);
        for (auto& d : diags) std::fprintf(stderr, "%s\n", d.Format().c_str());
        exitCode = ok ? 0 : 1;
    });
}

}  // namespace
}  // namespace Qel::Pack

QEL_PACK_COMMAND("build", Qel::Pack::SetupBuild);
