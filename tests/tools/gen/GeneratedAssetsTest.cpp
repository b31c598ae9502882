// Checks the committed output of the asset generators: every built-in name of the one table
// resolves in assets/, pictures decode at their listed sizes, and portrait bundles hold a
// skeleton whose attachments all exist in its atlas.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/io/Zip.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace fs = std::filesystem;

namespace {

// Compares asset files on disk with two "|" separated tables, one for built-in names and one for
// demo media. Each test reads its rows through ReadTable, finds the file of a row and lets the
// row's kind column choose the check: pictures are decoded and measured, portraits are opened as
// ZIP bundles and cross-checked inside. The helpers share no state and only pass strings and small
// structs on. A wrong row is mostly reported without stopping the loop, so one run lists many
// problems. The root folder comes from QEL_REPO_DIR, else the current directory, so without the
// variable the tests must start in the repository root.
fs::path RepoDir() {
    const char* dir = std::getenv("QEL_REPO_DIR");
    return dir ? fs::path(dir) : fs::current_path();
}

// Dropping "\r" as well makes files with CRLF line ends read like LF ones. A string of blanks only
// returns early as "", before b, which is npos as well, would be used; " ab " gives a=1, b=2 and
// so "ab".
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Binary mode keeps the byte count exact for the size checks. A file that cannot be opened gives
// an empty string, not an error.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Rows of a "|" separated table file, comments and blank lines skipped.
std::vector<std::vector<std::string>> ReadTable(const fs::path& file) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        // Trimming comes first, so an indented "#" line is a comment too.
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cols;
        std::stringstream ss(line);
        // Empty columns in the middle are kept, but a trailing "|" adds none: "a||b" gives three
        // columns and "a|b|" two. The column counts asserted in the tests rely on this.
        std::string col;
        while (std::getline(ss, col, '|')) cols.push_back(Trim(col));
        rows.push_back(cols);
    }
    return rows;
}

// Resolves a built-in name the way the game does: the exact file, else name + the first
// extension that exists, in the game's order.
fs::path Resolve(const fs::path& root, const std::string& name) {
    if (fs::is_regular_file(root / name)) return root / name;
    // The order decides when several files share a stem: with both x.ogg and x.png present, "x"
    // resolves to x.ogg.
    for (const char* ext : {".ogg", ".wav", ".mp3", ".png", ".jpg", ".jpeg", ".json", ".txt", ".bytes"}) {
        fs::path p = root / (name + ext);
        if (fs::is_regular_file(p)) return p;
    }
    return {};
}

struct Size {
    int w = 0, h = 0;
};

// Decoded size of a picture, {0,0} when it does not decode.
Size DecodeSize(const std::string& bytes) {
    int w = 0, h = 0, n = 0;
    // A full decode, not just a header read, so damaged pixel data that the decoder rejects is
    // noticed too. The pixels themselves are not needed and are freed at once.
    unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                              static_cast<int>(bytes.size()), &w, &h, &n, 4);
    if (!px) return {};
    stbi_image_free(px);
    return {w, h};
}

// Splits at the first 'x': "640x360" gives w=640 and h=360. Text without an 'x' gives {0,0}.
Size ParseSize(const std::string& detail) {
    Size s;
    auto x = detail.find('x');
    if (x == std::string::npos) return s;
    s.w = std::atoi(detail.substr(0, x).c_str());
    s.h = std::atoi(detail.substr(x + 1).c_str());
    return s;
}

// Region name -> bounds {x, y, w, h} of a one-page atlas, plus the page size.
struct Atlas {
    std::string page;                                 // the page image's file name
    Size size;                                        // the page size from "size:"
    std::map<std::string, std::vector<int>> regions;  // name -> x, y, w, h
};

// "2, 4, 30,40" gives {2,4,30,40}. The length is not checked here; callers test for the two or
// four numbers they need.
std::vector<int> Numbers(const std::string& text) {
    std::vector<int> out;
    std::stringstream ss(text);
    std::string part;
    while (std::getline(ss, part, ',')) out.push_back(std::atoi(Trim(part).c_str()));
    return out;
}

// Works line by line with `current` as the only state. The first line without a colon is the page
// name, later ones start a region, and "key: value" lines belong to the region started last. For
// example "p.png", "size: 64,32", "head", "bounds: 1,2,10,12" gives size {64,32} and
// regions["head"] = {1,2,10,12}.
Atlas ParseAtlas(const std::string& text) {
    Atlas a;
    std::stringstream ss(text);
    std::string line, current;
    while (std::getline(ss, line)) {
        line = Trim(line);
        if (line.empty()) continue;
        auto colon = line.find(':');
        if (colon == std::string::npos) {
            if (a.page.empty())
                a.page = line;
            else
                current = line;
            continue;
        }
        std::string key = Trim(line.substr(0, colon)), value = Trim(line.substr(colon + 1));
        // Only a "size" before the first region describes the page; one inside a region is
        // ignored.
        if (current.empty() && key == "size") {
            auto n = Numbers(value);
            if (n.size() == 2) a.size = {n[0], n[1]};
        } else if (!current.empty() && key == "bounds") {
            // A region enters the map only through its bounds line, so an attachment that uses a
            // region without bounds is reported as having no atlas region.
            a.regions[current] = Numbers(value);
        }
    }
    return a;
}

// An empty text gives an empty list, which for a portrait row means that no particular animation
// is required.
std::vector<std::string> SplitComma(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    std::string part;
    while (std::getline(ss, part, ',')) out.push_back(Trim(part));
    return out;
}

// A portrait bundle: a ZIP with SpineObj.json, its atlas and page. `animations` must all exist;
// with `talk` every animation that is not a speaking variant must have its "_talk" one.
void CheckPortraitBundle(const fs::path& file, const std::vector<std::string>& animations, bool talk) {
    SCOPED_TRACE(file.string());
    auto zip = Eng::ZipReader::Open(file);
    ASSERT_TRUE(zip.ok()) << zip.error();
    auto json = zip.value().Read("SpineObj.json");
    auto atlasText = zip.value().Read("SpineObj.atlas");
    // A failed ASSERT leaves only this function, so the calling test goes on with its next row.
    ASSERT_TRUE(json.ok() && atlasText.ok());
    Atlas atlas = ParseAtlas(atlasText.value());
    ASSERT_FALSE(atlas.regions.empty());
    // The page is looked up under the name written in the atlas, so a renamed image inside the ZIP
    // fails here.
    auto page = zip.value().Read(atlas.page);
    ASSERT_TRUE(page.ok()) << "atlas page " << atlas.page;
    Size pageSize = DecodeSize(page.value());
    EXPECT_EQ(pageSize.w, atlas.size.w);
    EXPECT_EQ(pageSize.h, atlas.size.h);
    for (auto& [name, b] : atlas.regions) {
        ASSERT_EQ(b.size(), 4u) << name;
        // The far edges may touch the page border: x=10 with w=20 fits a page 30 wide, x=11 does
        // not.
        EXPECT_TRUE(b[0] >= 0 && b[1] >= 0 && b[0] + b[2] <= pageSize.w && b[1] + b[3] <= pageSize.h) << name;
    }

    // With exceptions turned off, broken text comes back as a discarded value, which the next line
    // can report.
    auto doc = nlohmann::json::parse(json.value(), nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << "skeleton JSON does not parse";
    std::set<std::string> bones;
    // The set holds only bones already passed, so the order in the list matters: "root" then "arm"
    // with parent "root" passes, the reverse fails.
    for (auto& b : doc.at("bones")) {
        if (b.contains("parent")) {
            EXPECT_TRUE(bones.count(b["parent"].get<std::string>())) << "parent after child";
        }
        bones.insert(b.at("name").get<std::string>());
    }
    // slot -> attachment names of the default skin; each must name an atlas region.
    std::map<std::string, std::set<std::string>> attachments;
    for (auto& skin : doc.at("skins"))
        for (auto& [slot, atts] : skin.at("attachments").items())
            for (auto& [att, body] : atts.items()) {
                // An attachment may draw a region of another name through "path"; without it, its
                // own name is the region name.
                std::string region = body.value("path", att);
                EXPECT_TRUE(atlas.regions.count(region)) << "attachment " << att << " has no atlas region";
                // Stored under the attachment name, not the region name, because slots and
                // animation keys refer to it that way.
                attachments[slot].insert(att);
            }
    for (auto& s : doc.at("slots")) {
        EXPECT_TRUE(bones.count(s.at("bone").get<std::string>()));
        // A slot without an attachment, or with null, starts out empty and is valid.
        if (s.contains("attachment") && !s["attachment"].is_null()) {
            // operator[] creates an empty set for a slot that no skin mentions, so such a slot
            // fails here instead of throwing.
            EXPECT_TRUE(attachments[s["name"]].count(s["attachment"].get<std::string>()));
        }
    }
    for (auto& name : animations) EXPECT_TRUE(doc.at("animations").contains(name)) << "no animation " << name;
    for (auto& [anim, body] : doc.at("animations").items()) {
        // The length test keeps size() - 5 from wrapping below zero on short names. "idle_talk"
        // has 9 characters, so the comparison starts at 4.
        bool isTalk = anim.size() > 5 && anim.compare(anim.size() - 5, 5, "_talk") == 0;
        if (talk && !isTalk) {
            EXPECT_TRUE(doc["animations"].contains(anim + "_talk")) << anim << " has no talking variant";
        }
        if (!body.contains("slots")) continue;
        // A key whose name is null hides the attachment, so there is nothing to look up for it.
        for (auto& [slot, timelines] : body["slots"].items())
            for (auto& key : timelines.value("attachment", nlohmann::json::array()))
                if (!key["name"].is_null()) {
                    EXPECT_TRUE(attachments[slot].count(key["name"].get<std::string>()))
                        << anim << " uses a missing attachment";
                }
    }
}

}  // namespace

TEST(GeneratedAssets, EveryBuiltinNameResolvesToItsFile) {
    fs::path repo = RepoDir();
    auto rows = ReadTable(repo / "tools/gen/builtin-assets.txt");
    // A table that cannot be opened reads as zero rows; this stops the test from passing with an
    // empty loop.
    ASSERT_GT(rows.size(), 20u);
    std::set<std::string> names;
    for (auto& r : rows) {
        ASSERT_EQ(r.size(), 6u);
        const std::string &name = r[0], &file = r[1], &kind = r[2], &detail = r[3];
        SCOPED_TRACE(name);
        EXPECT_TRUE(names.insert(name).second) << "listed twice";
        fs::path found = Resolve(repo / "assets", name);
        if (found.empty()) {
            ADD_FAILURE() << "no file for the name";  // keep going: report every missing name
            continue;
        }
        // Also catches shadowing: if the table lists x.png but an x.ogg exists, Resolve returns
        // the .ogg and the paths differ.
        EXPECT_EQ(fs::relative(found, repo / "assets").generic_string(), file);
        std::string bytes = Slurp(found);
        // Text lines are short; every other kind is a real picture or clip.
        ASSERT_GT(bytes.size(), kind == "text" ? 10u : 100u);
        // The limit is 1048576 bytes, not included.
        EXPECT_LT(bytes.size(), 1u << 20) << "keep built-in files small";
        if (kind == "text") {
            EXPECT_EQ(bytes.back(), '\n') << "one line each, newline-terminated";
        } else if (kind == "picture") {
            Size want = ParseSize(detail), got = DecodeSize(bytes);
            EXPECT_EQ(got.w, want.w);
            EXPECT_EQ(got.h, want.h);
        } else if (kind == "portrait") {
            CheckPortraitBundle(found, SplitComma(detail), false);
        } else {
            // Any kind other than the three above lands here and must begin with the Ogg page
            // marker.
            EXPECT_EQ(bytes.compare(0, 4, "OggS"), 0) << "audio is Ogg";
        }
    }
    // The names the game code asks for by fixed name must all be present.
    for (const char* must : {"Sound/click", "Music/vantro_main", "Music/door_bgm", "Sound/stepright",
                             "Sound/stepleft", "Sound/monster_roar", "Sound/monster_forward",
                             "Sound/lightoff", "Sound/lighton", "Sound/passwordright", "Sound/vantrorun",
                             "Sound/mergePropSuc", "Sound/wechatcome", "Sound/heartjump", "Voice/countdown",
                             "Read/wink_pic", "guide_panorama", "guide_door", "guide_wood"})
        EXPECT_TRUE(names.count(must)) << must;
}

TEST(GeneratedAssets, DemoMediaFilesExistAndPicturesHaveTheirSizes) {
    fs::path repo = RepoDir();
    fs::path media = repo / "content/demo/media";
    auto rows = ReadTable(repo / "tools/gen/demo-media.txt");
    ASSERT_FALSE(rows.empty());
    uintmax_t total = 0;
    int portraits = 0;
    for (auto& r : rows) {
        // Only the first three columns are read here.
        ASSERT_GE(r.size(), 4u);
        const std::string &file = r[0], &kind = r[1], &detail = r[2];
        SCOPED_TRACE(file);
        if (!fs::is_regular_file(media / file)) {
            ADD_FAILURE() << "missing";
            continue;
        }
        // Missing files were skipped above, because file_size throws for them.
        total += fs::file_size(media / file);
        if (kind == "picture" || kind == "panorama") {
            Size want = ParseSize(detail), got = DecodeSize(Slurp(media / file));
            EXPECT_EQ(got.w, want.w);
            EXPECT_EQ(got.h, want.h);
            if (kind == "panorama") {
                EXPECT_EQ(got.w, 2 * got.h) << "equirectangular is 2:1";
            }
        } else if (kind == "portrait") {
            // Unlike the built-in portraits, these must have a "_talk" partner for each silent
            // animation.
            CheckPortraitBundle(media / file, SplitComma(detail), true);
            ++portraits;
        }
    }
    // Without a portrait row the bundle check would never have run.
    EXPECT_GT(portraits, 0);
    // 30u << 20 is 31457280 bytes, summed over the listed files only.
    EXPECT_LT(total, 30u << 20) << "demo media stays under 30 MB";
}
