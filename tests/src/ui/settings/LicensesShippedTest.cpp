// The licence texts shipped with the game: every shared library the qel program loads
// (other than the system's C and C++ runtime) and every font it draws with has an entry of
// the credits' licence list, and every entry's texts are in the built assets, with the
// full text of each common licence they refer to.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/io/Files.h"
#include "src/ui/settings/UIMakerPanel.h"

namespace {

using Qel::LicenseEntry;
using Qel::UIMakerPanel;
namespace fs = std::filesystem;

const fs::path LICENSES = fs::path(QEL_GAME_ASSETS) / UIMakerPanel::LICENSES_DIR;

// The libraries the program names as needed (its dynamic section).
std::vector<std::string> NeededLibraries(const std::string& program) {
    std::vector<std::string> out;
    const std::string cmd = "readelf -d '" + program + "' 2>/dev/null";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) return out;
    const std::regex needed(R"(\(NEEDED\).*\[([^\]]+)\])");
    char buf[1024];
    while (std::fgets(buf, sizeof buf, pipe)) {
        std::cmatch m;
        if (std::regex_search(buf, m, needed)) out.push_back(m[1]);
    }
    ::pclose(pipe);
    return out;
}

// The C and C++ runtime every program on the system has, and the compiler's sanitizer
// runtimes of a checking build (never shipped).
bool IsSystemRuntime(const std::string& soname) {
    for (const char* prefix :
         {"libc.so", "libm.so", "libstdc++.so", "libgcc_s.so", "ld-linux", "libpthread.so", "libdl.so",
          "librt.so", "libasan.so", "libubsan.so", "liblsan.so", "libtsan.so"})
        if (soname.rfind(prefix, 0) == 0) return true;
    return false;
}

std::vector<LicenseEntry> Entries() {
    auto list = UIMakerPanel::LoadLicenses(LICENSES);
    EXPECT_TRUE(list.ok()) << (list.ok() ? "" : list.error());
    return list.ok() ? list.value() : std::vector<LicenseEntry>{};
}

TEST(LicensesShipped, EveryLibraryTheProgramLoadsHasALicenceEntry) {
    const auto needed = NeededLibraries(QEL_PROGRAM);
    ASSERT_GT(needed.size(), 10u) << "readelf reads the program's libraries";
    const auto entries = Entries();
    for (const std::string& soname : needed) {
        if (IsSystemRuntime(soname)) continue;
        bool covered = false;
        for (const LicenseEntry& e : entries)
            for (const std::string& prefix : e.links) covered = covered || soname.rfind(prefix, 0) == 0;
        EXPECT_TRUE(covered) << soname << " has no licence entry (scripts/update-licenses)";
    }
}

TEST(LicensesShipped, TheFontsTheGameDrawsWithHaveLicenceEntries) {
    std::set<std::string> packages;
    for (const LicenseEntry& e : Entries()) packages.insert(e.package);
    for (const char* font : {"fonts-noto-cjk", "fonts-wqy-microhei"})
        EXPECT_TRUE(packages.count(font)) << font;
}

TEST(LicensesShipped, EveryEntryShipsItsTextsWithTheFullCommonLicencesTheyReferTo) {
    const auto entries = Entries();
    ASSERT_FALSE(entries.empty());
    const std::regex reference(R"(common-licenses/([A-Za-z0-9.+-]*[A-Za-z0-9+]))");
    for (const LicenseEntry& e : entries) {
        auto text = UIMakerPanel::LicenseText(LICENSES, e);
        ASSERT_TRUE(text.ok()) << e.name << ": " << (text.ok() ? "" : text.error());
        EXPECT_GT(text.value().size(), 200u) << e.name;
        std::set<std::string> shipped(e.texts.begin(), e.texts.end());
        const std::string& all = text.value();
        for (std::sregex_iterator it(all.begin(), all.end(), reference), end; it != end; ++it)
            EXPECT_TRUE(shipped.count("common/" + (*it)[1].str() + ".txt"))
                << e.name << " refers to " << (*it)[1] << " without shipping its text";
    }
}

TEST(LicensesShipped, AListNamingAFileOutsideTheLicencesFolderIsRefused) {
    const fs::path dir = fs::temp_directory_path() / ("qel-licences-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct Case {
        const char* list;
        bool ok;
    } cases[] = {{R"([{"name":"a","texts":["a.txt"]}])", true},
                 {R"([{"name":"a","texts":["../a.txt"]}])", false},
                 {R"([{"name":"a","texts":["/etc/passwd"]}])", false},
                 {R"([{"name":"a","texts":[]}])", false},
                 {R"([{"texts":["a.txt"]}])", false},
                 {R"({"name":"a")", false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(Eng::WriteFile(dir / UIMakerPanel::LICENSES_LIST, c.list).ok());
        EXPECT_EQ(UIMakerPanel::LoadLicenses(dir).ok(), c.ok) << c.list;
    }
    fs::remove_all(dir);
}

}  // namespace
