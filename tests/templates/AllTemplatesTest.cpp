// Every template under assets/templates/ and content/*/templates/ must load,
// validate and instantiate with the registered component libraries. Game scripts
// (registered by the game itself) are tolerated as unknown here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "TemplateRegistrars.h"
#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneTree.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/template/TemplateLibrary.h"

namespace {

namespace fs = std::filesystem;

fs::path RepoDir() {
    if (const char* dir = std::getenv("QEL_REPO_DIR")) return dir;
    return QEL_SOURCE_DIR;
}

// Template folder sets to check: the built-in folder alone, and each content
// folder on top of it (content templates may nest built-in ones).
std::vector<std::vector<fs::path>> FolderSets() {
    const fs::path repo = RepoDir();
    const fs::path builtIn = repo / "assets" / "templates";
    std::vector<std::vector<fs::path>> sets{{builtIn}};
    std::error_code ec;
    if (fs::is_directory(repo / "content", ec))
        for (const auto& entry : fs::directory_iterator(repo / "content", ec))
            if (fs::is_directory(entry.path() / "templates", ec))
                sets.push_back({builtIn, entry.path() / "templates"});
    return sets;
}

TEST(AllTemplates, EveryTemplateInTheRepositoryInstantiates) {
    RegisterTemplateComponents();
    std::vector<std::string> errors;
    Eng::Log::SetSink([&errors](Eng::LogLevel level, std::string_view text) {
        if (level == Eng::LogLevel::Error) errors.emplace_back(text);
    });
    int checked = 0;
    {
        Eng::UIRoot ui(1920, 1080);
        for (const auto& folders : FolderSets()) {
            Eng::TemplateLibrary library;
            library.allowUnknownScripts = true;
            for (const auto& f : folders) library.AddFolder(f);
            errors.clear();
            library.ThemeValue("");  // reads theme.json, logging what is wrong with it
            for (const auto& e : errors) ADD_FAILURE() << "theme: " << e;
            for (const std::string& name : library.Names()) {
                errors.clear();
                auto made = library.Instantiate(name, ui.Layer(Eng::UILayer::Common));
                const std::string file = library.FileOf(name).string();
                if (!made.ok())
                    ADD_FAILURE() << made.error();
                else
                    made.value()->Destroy();
                for (const auto& e : errors) ADD_FAILURE() << file << ": logged an error: " << e;
                Eng::SceneTree::Update();
                Eng::SceneTree::FlushDestroyed();
                ++checked;
            }
        }
    }
    Eng::Log::SetSink(nullptr);
    Eng::SceneTree::DestroyAll();
    if (checked == 0) GTEST_SKIP() << "no templates in the repository yet";
    std::cout << "checked " << checked << " template instantiations\n";
}

}  // namespace
