// The story compiler. Sections: name tables (weather, transitions, ...), reference check,
// media list, records (items, chapters, roles, scenes, props), story rules, archives and
// the release manifest, and Build that runs the stages in order.
#include "tools/story/StoryCompiler.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/io/Crypto.h"
#include "engine/io/Files.h"
#include "engine/io/ZipWriter.h"
#include "src/data/JAmmountmentInfo.h"
#include "src/data/JCheckUpdate.h"
#include "src/data/JConfigData.h"
#include "src/data/PackageReader.h"
#include "tools/story/StoryLists.h"
#include "tools/story/StoryParser.h"

namespace Qel::Story {
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// ---- Name tables -------------------------------------------------------------------

int Lookup(const std::map<std::string, int>& table, const std::string& name, bool& ok) {
    auto it = table.find(name);
    if (it != table.end()) {
        ok = true;
        return it->second;
    }
    try {
        size_t n = 0;
        int v = std::stoi(name, &n);
        ok = n == name.size();
        return v;
    } catch (...) {
        ok = false;
        return 0;
    }
}

const std::map<std::string, int> SKY = {
    {"null", -2},     {"follow", -1},     {"clear", 0},      {"sunshine", 1},
    {"night", 2},     {"snow", 3},        {"rain", 4},       {"fog", 5},
    {"fog_large", 6}, {"gray", 7},        {"drunk", 8},      {"gray_fog", 9},
    {"green", 10},    {"red_orange", 11}, {"rainstorm", 12}, {"rainstorm_slow", 13}};
const std::map<std::string, int> OVER = {{"white_slow", 1}, {"black_slow", 2}, {"white_fast", 3},
                                         {"black_fast", 4}, {"white_push", 5}, {"black_push", 6},
                                         {"open_up", 7}};
const std::map<std::string, int> OVERTO = {{"right", 1}, {"left", 2},  {"up", 3},
                                           {"down", 4},  {"merge", 5}, {"expand", 6}};
const std::map<std::string, int> ADDON = {{"shake", 1},    {"white_shake", 2}, {"black_shake", 3},
                                          {"open_eye", 4}, {"movie", 5},       {"clear", 6},
                                          {"gray", 7},     {"drunk", 8}};
const std::map<std::string, int> ANIM = {{"none", 0}, {"enlarge", 1}, {"shrink", 2}, {"move", 3}};
const std::map<std::string, int> MOVE = {{"none", 0}, {"right", 1}, {"left", 2}, {"up", 3}, {"down", 4}};
const std::map<std::string, int> DOOR = {{"normal", 1}, {"push", 2}, {"double", 3}};
const std::map<std::string, int> LEVEL = {{"easy", 1}, {"medium", 2}, {"difficult", 3}};
const std::map<std::string, int> PROPTYPE = {
    {"normal", 0},       {"clicktip", 1},        {"collect", 2},    {"runscale", 3},
    {"clickplace", 4},   {"mergeprop", 5},       {"clickmove", 6},  {"lock", 7},
    {"addprop", 8},      {"replaceprop", 9},     {"stopbgm", 10},   {"showchapter", 11},
    {"chess", 12},       {"jigsaw", 13},         {"clear", 14},     {"password", 15},
    {"changescene", 16}, {"pictureandread", 17}, {"playvideo", 20}, {"other", 21}};
const std::map<std::string, int> LEAVE = {{"none", 0}, {"request", 1}, {"immediate", 2}};

std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<int> IntList(const std::string& s) {
    std::vector<int> out;
    for (auto& p : SplitList(s)) out.push_back(std::atoi(p.c_str()));
    return out;
}
std::vector<float> FloatList(const std::string& s) {
    std::vector<float> out;
    for (auto& p : SplitList(s)) out.push_back(std::strtof(p.c_str(), nullptr));
    return out;
}

std::string Get(const std::map<std::string, std::string>& m, const std::string& k) {
    auto it = m.find(k);
    return it == m.end() ? "" : it->second;
}

bool IsMarker(const std::string& bg) {
    return bg.empty() || bg == "follow" || bg == "clear" || bg == "black" || bg == "white";
}

// Option labels written by the writer, for branch checks: label -> option id.
std::map<std::string, std::vector<std::pair<int, SourcePos>>> OptionLabels(const StorySource& story) {
    std::map<std::string, std::vector<std::pair<int, SourcePos>>> m;
    for (auto& c : story.chapters)
        for (auto& i : c.items)
            for (auto& o : i.options) {
                m[o.label].push_back({o.id, o.pos});
                m[c.key + "." + o.label].push_back({o.id, o.pos});
            }
    return m;
}

}  // namespace

std::vector<std::string> StoryCompiler::ScenesFrom(const StorySource& story, const std::string& scene) {
    std::vector<std::string> out;
    std::vector<std::string> todo = {scene};
    while (!todo.empty()) {
        std::string k = todo.back();
        todo.pop_back();
        if (!story.Scene(k) || std::find(out.begin(), out.end(), k) != out.end()) continue;
        out.push_back(k);
        for (auto& p : story.props)
            if (Get(p.attrs, "scene") == k && !Get(p.attrs, "toscene").empty())
                todo.push_back(Get(p.attrs, "toscene"));
    }
    return out;
}

std::string StoryCompiler::EmojiName(const std::string& s) {
    if (s.empty() || s.rfind("emoji_", 0) == 0) return s;
    return "emoji_" + s;
}

std::string StoryCompiler::PortraitFile(const StorySource& story, const std::string& spine) {
    std::string p = spine;
    for (size_t at; (at = p.find("_spine")) != std::string::npos;) p.erase(at, 6);
    return p + "." + story.spineSuffix + story.platformLetter;
}

// ---- Reference check -----------------------------------------------------------------

std::map<std::string, ChapterLinks> StoryCompiler::Check(const StorySource& story,
                                                         std::vector<Diagnostic>& diags) {
    auto err = [&](const SourcePos& p, const std::string& t) {
        diags.push_back({Diagnostic::Level::Error, p, t});
    };
    auto warn = [&](const SourcePos& p, const std::string& t) {
        diags.push_back({Diagnostic::Level::Warning, p, t});
    };
    std::map<std::string, ChapterLinks> links;
    if (!story.lead.empty() && !story.Role(story.lead))
        err({story.files.empty() ? "" : story.files[0], 1}, "unknown lead role key \"" + story.lead + "\"");
    for (auto& r : story.roles)
        if (Get(r.attrs, "name").empty()) err(r.pos, "role \"" + r.key + "\" has no name=");
    auto labels = OptionLabels(story);
    auto checkRole = [&](const std::string& key, const SourcePos& pos, const std::string& emoji) {
        const SourceRole* r = story.Role(key);
        if (!r) return err(pos, "unknown role key \"" + key + "\"");
        if (!emoji.empty() && !r->emojis.empty() &&
            std::find(r->emojis.begin(), r->emojis.end(), EmojiName(emoji)) == r->emojis.end() &&
            std::find(r->emojis.begin(), r->emojis.end(), emoji) == r->emojis.end())
            err(pos, "role \"" + key + "\" has no expression \"" + emoji + "\"");
    };
    auto checkChapter = [&](const std::string& key, const SourcePos& pos, const char* what) {
        if (!story.Chapter(key))
            err(pos, std::string(what) + " leads to no chapter: \"" + key + "\" is not defined");
    };
    std::set<int> indexes;
    for (auto& c : story.chapters) {
        if (c.kind == "main") {
            if (c.index <= 0) err(c.pos, "main-line chapter \"" + c.key + "\" needs index= above 0");
            if (!indexes.insert(c.index).second)
                err(c.pos, "main-line index " + std::to_string(c.index) + " is used twice");
        }
        if (!c.role.empty()) checkRole(c.role, c.pos, "");
        if (c.items.empty()) err(c.pos, "chapter \"" + c.key + "\" has no items");
        for (auto& it : c.items) {
            static const std::set<eConType> handled = {eConType::Aside0,
                                                       eConType::Dialogue1,
                                                       eConType::Image2,
                                                       eConType::Video3,
                                                       eConType::ChapterSplash,
                                                       eConType::PropImage10,
                                                       eConType::Door,
                                                       eConType::RunGame,
                                                       eConType::WoodGame,
                                                       eConType::Panorama,
                                                       eConType::BranchPoint100,
                                                       eConType::ChangeCharacter101,
                                                       eConType::RecoverCharacter102,
                                                       eConType::Answer200};
            if (!handled.count(it.type))
                warn(it.pos,
                     "item type " + std::to_string(static_cast<int>(it.type)) + " is skipped by the game");
            if (it.type == eConType::Dialogue1 || it.type == eConType::Answer200)
                checkRole(it.role, it.pos, it.emoji);
            if (it.type == eConType::ChangeCharacter101 || it.type == eConType::RecoverCharacter102)
                checkRole(it.role, it.pos, "");
            for (auto& s : it.stage) checkRole(s.key, it.pos, s.emoji);
            if ((it.type == eConType::Aside0 || it.type == eConType::Dialogue1) && it.text.empty())
                err(it.pos, "empty line");
            if (!it.voices.empty()) {
                size_t pieces = 1;
                for (size_t at = 0; (at = it.text.find("{split}", at)) != std::string::npos; at += 7)
                    ++pieces;
                if (it.voices.size() > pieces)
                    err(it.pos, std::to_string(it.voices.size()) + " voices for " + std::to_string(pieces) +
                                    " text pieces (one voice per {split} piece)");
            }
            bool ok = true;
            if (it.hasSky) Lookup(SKY, it.sky, ok);
            if (!ok) err(it.pos, "unknown weather \"" + it.sky + "\"");
            if (!it.over.empty() && (Lookup(OVER, it.over, ok), !ok))
                err(it.pos, "unknown transition \"" + it.over + "\"");
            if (!it.overto.empty() && (Lookup(OVERTO, it.overto, ok), !ok))
                err(it.pos, "unknown transition direction \"" + it.overto + "\"");
            for (auto& a : it.addons)
                if (Lookup(ADDON, a, ok), !ok) err(it.pos, "unknown add-on effect \"" + a + "\"");
            if (it.hasBg) {
                if (!Get(it.bgArgs, "anim").empty() && (Lookup(ANIM, Get(it.bgArgs, "anim"), ok), !ok))
                    err(it.pos, "unknown background animation \"" + Get(it.bgArgs, "anim") + "\"");
                if (!Get(it.bgArgs, "move").empty() && (Lookup(MOVE, Get(it.bgArgs, "move"), ok), !ok))
                    err(it.pos, "unknown slide direction \"" + Get(it.bgArgs, "move") + "\"");
            }
            if (it.type == eConType::Door) {
                std::string t = Lower(Get(it.ext, "type"));
                int v = t.empty() ? 1 : Lookup(DOOR, t, ok);
                if (!ok || v != 1)
                    err(it.pos, "door type \"" + Get(it.ext, "type") + "\": only Normal doors are supported");
            }
            if (it.type == eConType::RunGame) {
                std::string l = Lower(Get(it.ext, "level"));
                if (!l.empty() && (Lookup(LEVEL, l, ok), !ok)) err(it.pos, "unknown run level \"" + l + "\"");
            }
            if (it.type == eConType::Panorama && !story.Scene(Get(it.ext, "scene")))
                err(it.pos, "panorama names no scene: \"" + Get(it.ext, "scene") + "\" is not defined");
            if (it.type == eConType::BranchPoint100) {
                checkChapter(Get(it.ext, "target"), it.pos, "branch check");
                for (const char* k : {"any", "all", "none"})
                    for (auto& l : SplitList(Get(it.ext, k))) {
                        auto f = labels.find(l);
                        if (f == labels.end())
                            err(it.pos, "branch check names no option: \"" + l + "\" is not an option label");
                        else if (f->second.size() > 1)
                            err(it.pos, "option label \"" + l + "\" is ambiguous; write chapter.label");
                    }
            }
            if (!it.options.empty() && it.type != eConType::Aside0 && it.type != eConType::Dialogue1)
                err(it.pos, "only narration and dialogue lines can carry options");
            for (auto& o : it.options) {
                if (!o.target.empty()) checkChapter(o.target, o.pos, "option");
                for (auto& r : o.replies)
                    if (!r.role.empty()) checkRole(r.role, r.pos, r.emoji);
            }
        }
    }
    // Parents: the chapter whose option or check leads here.
    for (auto& c : story.chapters)
        for (auto& it : c.items) {
            auto enter = [&](const std::string& target) {
                auto* t = story.Chapter(target);
                if (!t || t->kind == "main") return;
                auto& l = links[target];
                if (!l.parent) l.parent = c.id;
            };
            for (auto& o : it.options)
                if (!o.target.empty()) enter(o.target);
            if (it.type == eConType::BranchPoint100) enter(Get(it.ext, "target"));
            // A chapter that a prop reads over the scene hangs under the chapter that opens it.
            if (it.type == eConType::Panorama)
                for (auto& sc : ScenesFrom(story, Get(it.ext, "scene")))
                    for (auto& p : story.props)
                        if (Get(p.attrs, "scene") == sc && !Get(p.attrs, "chapter").empty())
                            enter(Get(p.attrs, "chapter"));
        }
    for (auto& c : story.chapters) {
        auto& l = links[c.key];
        if (c.kind == "main") {
            l.parent = l.root = 0;
        } else if (!c.parent.empty()) {
            auto* p = story.Chapter(c.parent);
            if (!p)
                err(c.pos, "parent \"" + c.parent + "\" is not a chapter");
            else
                l.parent = p->id;
        }
        if (!c.returnTo.empty()) {
            auto parts = SplitList(c.returnTo, '/');
            auto* t = parts.empty() ? nullptr : story.Chapter(parts[0]);
            if (!t) {
                err(c.pos, "return= leads to no chapter: \"" + c.returnTo + "\"");
            } else {
                l.nextchapter = t->id;
                if (parts.size() > 1) {
                    bool found = false;
                    for (auto& it : t->items)
                        if (it.label == parts[1]) l.nextcon = it.id, found = true;
                    if (!found) err(c.pos, "return= names no item #" + parts[1] + " in chapter " + parts[0]);
                }
            }
        }
    }
    // Roots follow parents up to the main line.
    for (auto& c : story.chapters) {
        auto& l = links[c.key];
        if (c.kind == "main") continue;
        if (!l.parent) {
            err(c.pos, "chapter \"" + c.key +
                           "\" is not main-line and nothing leads to it (no option, check or parent=)");
            continue;
        }
        int cur = l.parent, guard = 0;
        for (;;) {
            const SourceChapter* p = nullptr;
            for (auto& x : story.chapters)
                if (x.id == cur) p = &x;
            if (!p || p->kind == "main" || ++guard > 100) break;
            cur = links[p->key].parent;
        }
        l.root = cur;
    }
    for (auto& m : CollectMedia(story))
        if (!SafeMediaName(m.name))
            err(m.pos, "media name \"" + m.name +
                           "\" must be a relative path inside the files cache (no .., no leading /)");
    // Scenes and props.
    auto checkProp = [&](const SourcePos& pos, const std::string& key, const char* what) {
        if (!key.empty() && !story.Prop(key))
            err(pos, std::string(what) + " names no prop: \"" + key + "\" is not defined");
    };
    for (auto& s : story.scenes) {
        for (const char* k : {"props", "active", "need"})
            for (auto& p : SplitList(Get(s.attrs, k))) checkProp(s.pos, p, "scene");
        checkProp(s.pos, Get(s.attrs, "cleartip"), "scene");
    }
    for (auto& p : story.props) {
        bool ok = true;
        Lookup(PROPTYPE, Lower(Get(p.attrs, "type")), ok);
        if (!ok) err(p.pos, "unknown prop type \"" + Get(p.attrs, "type") + "\"");
        if (!Get(p.attrs, "leave").empty() && (Lookup(LEAVE, Get(p.attrs, "leave"), ok), !ok))
            err(p.pos, "unknown leave rule \"" + Get(p.attrs, "leave") + "\"");
        if (!story.Scene(Get(p.attrs, "scene")))
            err(p.pos, "prop names no scene: \"" + Get(p.attrs, "scene") + "\"");
        for (const char* k :
             {"toprop", "ext.toprop", "needprop", "totool", "tofile", "finishadd", "finishremove"})
            checkProp(p.pos, Get(p.attrs, k), "prop");
        for (auto& f : SplitList(Get(p.attrs, "from"))) checkProp(p.pos, f, "prop");
        if (!Get(p.attrs, "toscene").empty() && !story.Scene(Get(p.attrs, "toscene")))
            err(p.pos, "prop names no scene: \"" + Get(p.attrs, "toscene") + "\"");
        if (!Get(p.attrs, "chapter").empty() && !story.Chapter(Get(p.attrs, "chapter")))
            err(p.pos, "prop names no chapter: \"" + Get(p.attrs, "chapter") + "\"");
    }
    return links;
}

// ---- Media list ----------------------------------------------------------------------

std::vector<MediaRef> StoryCompiler::CollectMedia(const StorySource& story) {
    std::vector<MediaRef> out;
    std::set<std::string> seen;
    auto add = [&](const std::string& name, const char* kind, const SourcePos& pos) {
        if (name.empty() || !seen.insert(name).second) return;
        out.push_back({name, kind, pos});
    };
    for (auto& r : story.roles) {
        if (!Get(r.attrs, "spine").empty())
            add(PortraitFile(story, Get(r.attrs, "spine")), "portrait", r.pos);
        for (const char* k : {"avatar", "savatar", "img"}) add(Get(r.attrs, k), "picture", r.pos);
    }
    for (auto& s : story.scenes) {
        add(Get(s.attrs, "bg"), "picture", s.pos);
        add(Get(s.attrs, "music"), "music", s.pos);
        // The scene's video player always plays this one cached file.
        add(PANORAMA_VIDEO, "panorama video", s.pos);
    }
    for (auto& p : story.props) {
        for (const char* k : {"icon", "img", "showimg"}) add(Get(p.attrs, k), "picture", p.pos);
        add(Get(p.attrs, "voice"), "sound", p.pos);
        for (auto& ps : SplitList(Get(p.attrs, "pics"))) {
            auto parts = SplitList(ps, ':');
            if (parts.size() > 0) add(parts[0], "picture", p.pos);
            if (parts.size() > 1) add(parts[1], "sound", p.pos);
        }
    }
    for (auto& c : story.chapters) {
        add(c.cover, "picture", c.pos);
        add(c.titleimg, "picture", c.pos);
        for (auto& it : c.items) {
            if (it.hasBg && !IsMarker(it.bg))
                add(it.bg, it.bg.size() > 4 && it.bg.ends_with(".mp4") ? "video" : "picture", it.pos);
            if (it.music != "clear" && it.music != "follow") add(it.music, "music", it.pos);
            for (auto& v : it.voices) add(v, "voice", it.pos);
            for (auto& s : it.sounds) add(s, "sound", it.pos);
            if (it.type == eConType::Image2 || it.type == eConType::PropImage10)
                add(it.text, "picture", it.pos);
            if (it.type == eConType::Video3) add(it.text, "video", it.pos);
            if (it.type == eConType::RunGame) add(Get(it.ext, "back"), "picture", it.pos);
            for (auto& o : it.options)
                for (auto& r : o.replies)
                    for (auto& v : r.voices) add(v, "voice", r.pos);
        }
    }
    return out;
}

bool StoryCompiler::SafeMediaName(const std::string& name) {
    fs::path p(name);
    if (name.empty() || p.is_absolute() || name.find('\\') != std::string::npos) return false;
    for (auto& part : p)
        if (part == ".." || part == ".") return false;
    return true;
}

fs::path StoryCompiler::FindMedia(const fs::path& source, const std::string& name, int release) {
    std::error_code ec;
    if (!SafeMediaName(name)) return {};
    for (int r = release; r >= 2; --r) {
        fs::path p = source / ("release" + std::to_string(r)) / "media" / name;
        if (fs::is_regular_file(p, ec)) return p;
    }
    fs::path p = source / "media" / name;
    return fs::is_regular_file(p, ec) ? p : fs::path();
}

// ---- Records -------------------------------------------------------------------------

namespace {

struct Compiled {
    JGameDataMaps base;
    JReadDataMaps read;
    std::vector<std::pair<std::string, ChapterContent>> chapterFiles;  // confile, items
    Json rules;
};

int RoleId(const StorySource& s, const std::string& key) {
    auto* r = s.Role(key);
    return r ? r->id : 0;
}

std::shared_ptr<JRoleDataInfo> StageInfo(const StorySource& s, const std::string& key,
                                         const std::string& emoji) {
    auto info = std::make_shared<JRoleDataInfo>();
    info->roleid = RoleId(s, key);
    info->emoji = StoryCompiler::EmojiName(emoji);
    return info;
}

void ApplyPortrait(JRoleDataInfo& info, const std::map<std::string, std::string>& p) {
    bool ok = true;
    if (p.count("anim")) info.showtype = static_cast<eBGDynamicType>(Lookup(ANIM, p.at("anim"), ok));
    if (p.count("focus")) info.focus = IntList(p.at("focus"));
    if (p.count("rate")) info.rate = std::strtof(p.at("rate").c_str(), nullptr);
    if (p.count("init")) info.initrate = std::strtof(p.at("init").c_str(), nullptr);
    if (p.count("move")) info.moveto = static_cast<eMoveDirect>(Lookup(MOVE, p.at("move"), ok));
    if (p.count("distance")) info.distance = std::atoi(p.at("distance").c_str());
    if (p.count("time")) info.time = std::strtof(p.at("time").c_str(), nullptr);
    if (p.count("cover")) info.spinecover = p.at("cover");
}

std::shared_ptr<JConInfo> MakeItem(const StorySource& s, const SourceChapter& c, const SourceItem& it,
                                   int index, const std::map<std::string, int>& bgIds,
                                   const std::map<std::string, ChapterLinks>& links) {
    bool ok = true;
    auto con = std::make_shared<JConInfo>();
    con->conid = it.id;
    con->chapterid = c.id;
    con->lineid = s.lineid;
    con->novelid = s.novelid;
    con->index = static_cast<float>(index);
    con->cont = it.text;
    con->type = it.type;
    if (it.type == eConType::Dialogue1 || it.type == eConType::ChangeCharacter101 ||
        it.type == eConType::RecoverCharacter102 || it.type == eConType::Answer200)
        con->roleid = RoleId(s, it.role);
    if (it.type == eConType::Dialogue1 || !it.stage.empty()) {
        auto rd = std::make_shared<JRoledata>();
        if (it.type == eConType::Dialogue1) {
            rd->say = StageInfo(s, it.role, it.emoji);
            ApplyPortrait(*rd->say, it.portrait);
        }
        for (auto& st : it.stage) {
            auto info = StageInfo(s, st.key, st.emoji);
            if (st.off) info->typeid_ = -1;
            if (rd->say && info->roleid == rd->say->roleid) info = rd->say;
            rd->to.push_back(info);
        }
        if (rd->say && !rd->to.empty() && std::find_if(rd->to.begin(), rd->to.end(), [&](auto& x) {
                                              return x->roleid == rd->say->roleid;
                                          }) == rd->to.end())
            rd->to.insert(rd->to.begin(), rd->say);
        con->roledata = rd;
    }
    bool needExt = it.call || it.stopSounds || it.type == eConType::Door || it.type == eConType::RunGame ||
                   it.type == eConType::WoodGame || it.type == eConType::Panorama;
    if (needExt) {
        auto ext = std::make_shared<JContExtInfo>();
        ext->phonetype = it.call ? 1 : 0;
        ext->stop = it.stopSounds ? 1 : 0;
        if (it.type == eConType::Door) {
            std::string t = Lower(Get(it.ext, "type"));
            ext->doortype = static_cast<eDoorType>(t.empty() ? 1 : Lookup(DOOR, t, ok));
            ext->doorstyle = std::atoi(Get(it.ext, "style").c_str());
        }
        if (it.type == eConType::RunGame) {
            std::string l = Lower(Get(it.ext, "level"));
            ext->gamelevel = static_cast<eRunGameLevel>(l.empty() ? 1 : Lookup(LEVEL, l, ok));
            ext->gametime = std::atoi(Get(it.ext, "time").c_str());
            ext->gamenum = std::atoi(Get(it.ext, "num").c_str());
            ext->ghostrate = std::strtof(Get(it.ext, "ghostrate").c_str(), nullptr);
            ext->ghostpos = IntList(Get(it.ext, "ghostpos"));
            ext->imgback = Get(it.ext, "back");
        }
        if (it.type == eConType::Panorama) {
            auto* sc = s.Scene(Get(it.ext, "scene"));
            ext->sceneid = sc ? sc->id : 0;
        }
        con->extinfo = ext;
    }
    con->bgmfile = it.music;
    con->voices = it.voices;
    con->sounds = it.sounds;
    if (!it.over.empty() || !it.addons.empty()) {
        auto e = std::make_shared<JEffect>();
        if (!it.over.empty()) e->over = static_cast<eOverType>(Lookup(OVER, it.over, ok));
        if (!it.overto.empty()) e->overto = static_cast<eOverTo>(Lookup(OVERTO, it.overto, ok));
        for (auto& a : it.addons) e->addon.push_back(static_cast<eAddonType>(Lookup(ADDON, a, ok)));
        con->effect = e;
    }
    if (!it.options.empty()) {
        con->optype = static_cast<eOptionType>(it.optype);
        con->optime = it.optime;
        for (auto& o : it.options) {
            auto op = std::make_shared<JOption>();
            op->opid = o.id;
            auto* t = o.target.empty() ? nullptr : s.Chapter(o.target);
            op->opchapterid = t ? t->id : 0;
            op->title = o.title;
            con->optionlist.push_back(op);
        }
    }
    if (it.hasBg) {
        auto bg = std::make_shared<JBginfo>();
        bg->bgfile = it.bg;
        auto id = Get(it.bgArgs, "id");
        bg->bgid = id.empty() ? (bgIds.count(it.bg) ? bgIds.at(it.bg) : 0) : std::atoi(id.c_str());
        if (!Get(it.bgArgs, "anim").empty())
            bg->showtype = static_cast<eBGDynamicType>(Lookup(ANIM, Get(it.bgArgs, "anim"), ok));
        bg->focus = IntList(Get(it.bgArgs, "focus"));
        bg->initrate = std::strtof(Get(it.bgArgs, "init").c_str(), nullptr);
        bg->rate = std::strtof(Get(it.bgArgs, "rate").c_str(), nullptr);
        if (!Get(it.bgArgs, "move").empty())
            bg->moveto = static_cast<eMoveDirect>(Lookup(MOVE, Get(it.bgArgs, "move"), ok));
        bg->time = std::strtof(Get(it.bgArgs, "time").c_str(), nullptr);
        con->bginfo = bg;
    }
    if (it.hasSky) {
        auto sky = std::make_shared<JSkyinfo>();
        sky->skyid = static_cast<eWeatherType>(Lookup(SKY, it.sky, ok));
        con->skyinfo = sky;
    }
    return con;
}

// A reply saves the reading position of the item that asked (pconid), which is in the
// chapter's item list the server checks saves against.
std::shared_ptr<JConInfo> MakeReply(const StorySource& s, const SourceChapter& c, const SourceItem& asking,
                                    const SourceReply& r) {
    auto con = std::make_shared<JConInfo>();
    con->conid = r.id;
    con->pconid = asking.id;
    con->chapterid = c.id;
    con->lineid = s.lineid;
    con->novelid = s.novelid;
    con->cont = r.text;
    con->type = eConType::Answer200;
    con->voices = r.voices;
    if (!r.role.empty()) {
        con->roleid = RoleId(s, r.role);
        con->roledata = std::make_shared<JRoledata>();
        con->roledata->say = StageInfo(s, r.role, r.emoji);
    }
    return con;
}

int PropId(const StorySource& s, const std::string& key) {
    auto* p = s.Prop(key);
    return p ? p->id : 0;
}

std::shared_ptr<JPanoramaPropInfo> MakeProp(const StorySource& s, const SourceThing& p) {
    bool ok = true;
    auto& a = p.attrs;
    auto r = std::make_shared<JPanoramaPropInfo>();
    r->proid = p.id;
    auto* sc = s.Scene(Get(a, "scene"));
    r->sceneid = sc ? sc->id : 0;
    r->istool = std::atoi(Get(a, "istool").c_str());
    r->toproid = PropId(s, Get(a, "toprop"));
    r->ishide = std::atoi(Get(a, "hide").c_str());
    r->zindex = std::atoi(Get(a, "z").c_str());
    for (auto& f : SplitList(Get(a, "from"))) r->fromproids.push_back(PropId(s, f));
    r->icon = Get(a, "icon");
    r->type = static_cast<ePanoramaPropType>(Lookup(PROPTYPE, Lower(Get(a, "type")), ok));
    r->title = Get(a, "title");
    r->intro = Get(a, "intro");
    r->position = IntList(Get(a, "pos"));
    r->rotate = FloatList(Get(a, "rot"));
    r->imgw = std::atoi(Get(a, "w").c_str());
    r->imgh = std::atoi(Get(a, "h").c_str());
    r->img = Get(a, "img");
    r->voice = Get(a, "voice");
    r->showimg = Get(a, "showimg");
    if (!Get(a, "leave").empty())
        r->leave = static_cast<ePanoramaPropLeaveType>(Lookup(LEAVE, Get(a, "leave"), ok));
    static const std::set<std::string> extKeys = {
        "tip",        "chapter",        "topos",        "ext.toprop",   "needprop",    "pass",
        "passtip",    "passundel",      "totool",       "tofile",       "tofileundel", "finishleave",
        "pics",       "finishshowread", "mergefailtip", "showtip",      "toscene",     "video",
        "mergeundel", "mergeundels",    "finishadd",    "finishremove", "clicks",      "showplay"};
    bool anyExt = false;
    for (auto& [k, v] : a) anyExt = anyExt || extKeys.count(k);
    if (anyExt) {
        auto e = std::make_shared<JPanoramaPropExt>();
        e->tip = Get(a, "tip");
        auto* ch = s.Chapter(Get(a, "chapter"));
        e->chapterid = ch ? ch->id : 0;
        e->toposition = IntList(Get(a, "topos"));
        e->toproid = PropId(s, Get(a, "ext.toprop"));
        e->needproid = PropId(s, Get(a, "needprop"));
        e->pass = Get(a, "pass");
        e->passtip = Get(a, "passtip");
        e->passUnDel = std::atoi(Get(a, "passundel").c_str());
        e->toToolProid = PropId(s, Get(a, "totool"));
        e->toFileProid =
            Get(a, "tofile").empty() ? 0 : (PropId(s, Get(a, "tofile")) ? PropId(s, Get(a, "tofile")) : 1);
        e->toFileUnDel = std::atoi(Get(a, "tofileundel").c_str());
        e->finishLeave = std::atoi(Get(a, "finishleave").c_str());
        for (auto& ps : SplitList(Get(a, "pics"))) {
            auto parts = SplitList(ps, ':');
            auto pic = std::make_shared<JPanoramaPropPicSound>();
            pic->img = parts.size() > 0 ? parts[0] : "";
            pic->sound = parts.size() > 1 ? parts[1] : "";
            e->picsounds.push_back(pic);
        }
        e->finishShowRead = std::atoi(Get(a, "finishshowread").c_str());
        e->mergeFailTip = Get(a, "mergefailtip");
        e->isShowTip = std::atoi(Get(a, "showtip").c_str());
        auto* ts = s.Scene(Get(a, "toscene"));
        e->sceneid = ts ? ts->id : 0;
        e->videoUrl = Get(a, "video");
        e->mergeUnDel = std::atoi(Get(a, "mergeundel").c_str());
        e->mergeUnDelS = std::atoi(Get(a, "mergeundels").c_str());
        e->finishAddPropId = PropId(s, Get(a, "finishadd"));
        e->finishRemovePropId = PropId(s, Get(a, "finishremove"));
        e->clickNum = std::atoi(Get(a, "clicks").c_str());
        e->showPlayS = std::atoi(Get(a, "showplay").c_str());
        r->extdata = e;
    }
    return r;
}

std::vector<int> OptionIds(const std::map<std::string, std::vector<std::pair<int, SourcePos>>>& labels,
                           const std::string& list) {
    std::vector<int> out;
    for (auto& l : SplitList(list)) {
        auto it = labels.find(l);
        if (it != labels.end() && !it->second.empty()) out.push_back(it->second.front().first);
    }
    return out;
}

Compiled Compile(const StorySource& s, const std::map<std::string, ChapterLinks>& links) {
    Compiled out;
    // Roles.
    for (auto& r : s.roles) {
        auto m = std::make_shared<JRoleMap>();
        m->roleid = r.id;
        m->novelid = s.novelid;
        m->lineid = s.lineid;
        m->rolename = Get(r.attrs, "name");
        if (!Get(r.attrs, "intro").empty()) m->intro = Get(r.attrs, "intro");
        m->savatar = Get(r.attrs, "savatar");
        m->avatar = Get(r.attrs, "avatar");
        m->img = Get(r.attrs, "img");
        m->age = std::atoi(Get(r.attrs, "age").c_str());
        m->height = std::atoi(Get(r.attrs, "height").c_str());
        m->sex = std::atoi(Get(r.attrs, "sex").c_str());
        m->spinecover = Get(r.attrs, "spine");
        m->type = static_cast<eRoleType>(std::atoi(Get(r.attrs, "type").c_str()));
        m->color = Get(r.attrs, "color");
        m->unlock = Get(r.attrs, "unlock") == "1";
        out.base.roles.push_back(m);
    }
    // Scenes (props listed explicitly, or those naming the scene in file order).
    for (auto& sc : s.scenes) {
        auto p = std::make_shared<JPanoramaInfo>();
        p->sceneid = sc.id;
        p->novelid = s.novelid;
        p->bgimg = Get(sc.attrs, "bg");
        p->bgmfile = Get(sc.attrs, "music");
        p->title = Get(sc.attrs, "title");
        p->intro = Get(sc.attrs, "intro");
        if (!Get(sc.attrs, "props").empty()) {
            for (auto& k : SplitList(Get(sc.attrs, "props"))) p->prosids.push_back(PropId(s, k));
        } else {
            for (auto& pr : s.props)
                if (Get(pr.attrs, "scene") == sc.key) p->prosids.push_back(pr.id);
        }
        for (auto& k : SplitList(Get(sc.attrs, "active"))) p->activeproids.push_back(PropId(s, k));
        for (auto& k : SplitList(Get(sc.attrs, "need"))) p->needproids.push_back(PropId(s, k));
        bool flat = std::find(sc.flags.begin(), sc.flags.end(), "2d") != sc.flags.end();
        if (flat || !Get(sc.attrs, "cleartip").empty()) {
            p->extdata = std::make_shared<JPanoramaInfoExt>();
            p->extdata->normal2d = flat ? 1 : 0;
            p->extdata->clearTipShowProp = PropId(s, Get(sc.attrs, "cleartip"));
        }
        out.base.scenes.push_back(p);
    }
    for (auto& pr : s.props) out.base.proslist.push_back(MakeProp(s, pr));

    // Background ids: one per distinct picture, in first-use order.
    std::map<std::string, int> bgIds;
    for (auto& c : s.chapters)
        for (auto& it : c.items)
            if (it.hasBg && !IsMarker(it.bg) && !bgIds.count(it.bg))
                bgIds.emplace(it.bg, static_cast<int>(bgIds.size()) + 1);

    auto labels = OptionLabels(s);
    Json rulesChapters = Json::array();
    for (auto& c : s.chapters) {
        const ChapterLinks& l = links.count(c.key) ? links.at(c.key) : ChapterLinks{};
        auto ch = std::make_shared<JChapterMap>();
        ch->chapterid = c.id;
        ch->novelid = s.novelid;
        ch->stype = c.Stype();
        ch->rootchapterid = l.root;
        ch->pchapterid = l.parent;
        ch->cover = c.cover;
        ch->titleimg = c.titleimg;
        ch->title = c.title;
        ch->intro = c.intro;
        ch->index = c.index;
        ch->lockdesc = c.lockdesc;
        ch->lineid = s.lineid;
        ch->confile = "story/" + std::to_string(c.id) + ".dat";
        ch->finishintro = c.finishintro;
        ch->roleid = RoleId(s, c.role);
        if (!c.achKey.empty() || c.quick) {
            ch->extdata = std::make_shared<JChapterMapExt>();
            ch->extdata->achKey = c.achKey;
            ch->extdata->quick = c.quick;
        }
        out.read.chapters.push_back(ch);

        ChapterContent items;
        auto st = std::make_shared<JChapterStructMap>();
        static_cast<JChapterMap&>(*st) = *ch;
        st->nextchapterid = l.nextchapter;
        st->nextconid = l.nextcon;
        Json conids = Json::array(), bps = Json::array(), checks = Json::array(), roleChecks = Json::array();
        int index = 0;
        for (auto& it : c.items) {
            auto con = MakeItem(s, c, it, index++, bgIds, links);
            items.push_back(con);
            conids.push_back(it.id);
            if (!it.options.empty()) {
                st->nodelist.push_back(con);
                Json opts = Json::array();
                for (auto& o : it.options) {
                    Json replyIds = Json::array();
                    for (auto& r : o.replies) {
                        out.read.replies.push_back(MakeReply(s, c, it, r));
                        replyIds.push_back(r.id);
                    }
                    auto* t = o.target.empty() ? nullptr : s.Chapter(o.target);
                    opts.push_back({{"opid", o.id},
                                    {"title", o.title},
                                    {"replyconids", replyIds},
                                    {"chapterid", t ? t->id : 0}});
                }
                bps.push_back({{"conid", it.id}, {"options", opts}});
            }
            if (it.type == eConType::BranchPoint100) {
                auto* t = s.Chapter(Get(it.ext, "target"));
                checks.push_back({{"conid", it.id},
                                  {"chapterid", t ? t->id : 0},
                                  {"anyof", OptionIds(labels, Get(it.ext, "any"))},
                                  {"allof", OptionIds(labels, Get(it.ext, "all"))},
                                  {"noneof", OptionIds(labels, Get(it.ext, "none"))}});
            }
            if (it.type == eConType::ChangeCharacter101 || it.type == eConType::RecoverCharacter102) {
                Json rc = {
                    {"conid", it.id}, {"type", static_cast<int>(it.type)}, {"roleid", RoleId(s, it.role)}};
                if (it.type == eConType::ChangeCharacter101) rc["rolename"] = it.text;
                roleChecks.push_back(rc);
            }
        }
        out.read.chapterstruct.push_back(st);
        out.chapterFiles.push_back({ch->confile, std::move(items)});
        if (c.kind != "main") {
            auto b = std::make_shared<JBranchMap>();
            b->branchid = c.id;
            b->type = ch->stype;
            b->novelid = s.novelid;
            b->chapterid = l.parent;
            b->title = c.title;
            b->chapterids = {c.id};
            out.read.branchs.push_back(b);
        }
        int finish = c.finishtype ? c.finishtype : (c.kind == "nice" ? 3 : c.IsEnding() ? 2 : 0);
        Json rc = {{"chapterid", c.id},
                   {"stype", static_cast<int>(c.Stype())},
                   {"index", c.index},
                   {"rootchapterid", l.root},
                   {"pchapterid", l.parent},
                   {"lineid", s.lineid},
                   {"roleid", RoleId(s, c.role)},
                   {"title", c.title},
                   {"finishtype", finish},
                   {"finishtitle", c.finishtitle},
                   {"finishintro", c.finishintro},
                   {"nextchapterid", l.nextchapter},
                   {"nextconid", l.nextcon},
                   {"conids", conids},
                   {"branchpoints", bps},
                   {"branchchecks", checks},
                   {"rolechecks", roleChecks}};
        rulesChapters.push_back(rc);
    }
    Json roles = Json::array();
    for (auto& r : s.roles)
        roles.push_back({{"roleid", r.id}, {"rolename", Get(r.attrs, "name")}, {"level", 0}});
    Json props = Json::array();
    for (auto& p : out.base.proslist) props.push_back(Json::parse(RecordJson::ToJson(*p)));
    out.rules = {{"novelid", s.novelid},
                 {"title", s.title},
                 {"intro", s.intro},
                 {"leadroleid", RoleId(s, s.lead)},
                 {"pauseintro", s.pauseintro},
                 {"roles", roles},
                 {"props", props},
                 {"chapters", rulesChapters}};
    return out;
}

}  // namespace

// ---- Build ---------------------------------------------------------------------------

bool StoryCompiler::Build(const BuildOptions& opt, std::vector<Diagnostic>& diags) {
    auto say = [&](const std::string& t) {
        if (opt.progress) opt.progress(t);
    };
    auto fail = [&](const std::string& where, const std::string& t) {
        diags.push_back({Diagnostic::Level::Error, {where, 0}, t});
        return false;
    };
    auto hasErrors = [&] {
        return std::any_of(diags.begin(), diags.end(),
                           [](auto& d) { return d.level == Diagnostic::Level::Error; });
    };
    say("parse " + opt.source.string());
    StorySource story = StoryParser::ParseFolder(opt.source, diags);
    if (hasErrors()) return false;
    StoryParser::ApplyRelease(story, opt.release);
    say("check references (release " + std::to_string(opt.release) + ")");
    auto links = Check(story, diags);
    if (hasErrors()) return false;

    say("compile records");
    Compiled c = Compile(story, links);
    const int N = opt.release;
    const std::string baseName = "base_" + std::to_string(N) + ".dat",
                      readName = "read_" + std::to_string(N) + ".dat";

    // Media of this release.
    say("collect media");
    std::vector<std::pair<std::string, fs::path>> media;  // name, source file
    int64_t mediaBytes = 0;
    for (auto& m : CollectMedia(story)) {
        fs::path p = FindMedia(opt.source, m.name, N);
        if (p.empty()) {
            diags.push_back({Diagnostic::Level::Warning, m.pos,
                             "missing media: " + m.kind + " \"" + m.name + "\" is not packed"});
            continue;
        }
        std::error_code ec;
        mediaBytes += static_cast<int64_t>(fs::file_size(p, ec));
        media.push_back({m.name, p});
    }
    // Repair files of this release.
    std::vector<std::pair<std::string, fs::path>> fixes;
    {
        std::error_code ec;
        fs::path hdd = opt.source / ("release" + std::to_string(N)) / "hdd";
        if (fs::is_directory(hdd, ec))
            for (auto it = fs::recursive_directory_iterator(hdd, ec);
                 it != fs::recursive_directory_iterator(); ++it)
                if (it->is_regular_file())
                    fixes.push_back({fs::relative(it->path(), hdd).generic_string(), it->path()});
        std::sort(fixes.begin(), fixes.end());
    }

    // Encrypted data files.
    std::vector<std::pair<std::string, std::string>> dataFiles;  // files-cache name, bytes
    dataFiles.push_back({baseName, PackageReader::EncryptRecord(c.base)});
    dataFiles.push_back({readName, PackageReader::EncryptRecord(c.read)});
    for (auto& [name, items] : c.chapterFiles) {
        dataFiles.push_back({name, PackageReader::EncryptRecord(items)});
    }

    // Built-in names must not clash with what the build packs.
    const std::string cache = "CS/FilesCache/";
    std::vector<std::string> packed = {"config.json"};
    for (auto& [n, b] : dataFiles) packed.push_back(cache + n);
    for (auto& [n, p] : media) packed.push_back(cache + n);
    if (!opt.builtinAssets.empty()) {
        std::error_code ec;
        for (auto& n : packed)
            if (fs::exists(opt.builtinAssets / n, ec))
                diags.push_back({Diagnostic::Level::Error,
                                 {(opt.builtinAssets / n).string(), 0},
                                 "\"" + n + "\" is both a built-in asset and a story file; rename one"});
        if (hasErrors()) return false;
    }

    // Fresh output folders: only the two this tool writes, and only when they are empty or
    // hold an earlier build (a mistyped --out must never wipe someone's folder).
    std::error_code ec;
    for (const char* sub : {"assets", "server"}) {
        fs::path p = opt.out / sub;
        bool earlier = fs::exists(p / "config.json", ec) || fs::exists(p / "story.json", ec);
        if (fs::exists(p, ec) && !fs::is_empty(p, ec) && !earlier)
            return fail(p.string(), "exists and is not an earlier qel-pack build; choose another --out");
    }
    fs::remove_all(opt.out / "assets", ec);
    fs::remove_all(opt.out / "server", ec);
    auto write = [&](const fs::path& p, std::string_view bytes) {
        fs::create_directories(p.parent_path(), ec);
        auto st = Eng::WriteFileAtomic(p, bytes);
        if (!st) diags.push_back({Diagnostic::Level::Error, {p.string(), 0}, "cannot write: " + st.error()});
        return static_cast<bool>(st);
    };

    say("write packages and chapter files (" + std::to_string(c.chapterFiles.size()) + " chapters)");
    const fs::path assets = opt.out / "assets";
    for (auto& [n, b] : dataFiles)
        if (!write(assets / cache / n, b)) return false;
    say("copy media (" + std::to_string(media.size()) + " files)");
    for (auto& [n, p] : media) {
        auto bytes = Eng::ReadFile(p);
        if (!bytes) return fail(p.string(), "cannot read: " + bytes.error());
        if (!write(assets / cache / n, bytes.value())) return false;
    }
    JPackConfigInfo config;
    config.ResVersion = config.DatVersion = config.HddVersion = N;
    config.AllResSize = mediaBytes;
    config.BaseDat = baseName;
    config.ReadDat = readName;
    if (!write(assets / "config.json", PackageReader::EncryptRecord(config) + "\n")) return false;

    say("write story rules");
    const fs::path server = opt.out / "server";
    if (!write(server / "story.json", c.rules.dump(2) + "\n")) return false;

    say("write archives");
    struct Arch {
        eResPType ptype;   // which version number the archive sets
        std::string file;  // archive file name
    };
    std::vector<Arch> archives;
    auto zip = [&](eResPType ptype, const std::string& kind, auto&& fill) {
        std::string file = kind + "_" + std::to_string(N) + ".zip";
        fs::create_directories(server / "files", ec);
        auto w = Eng::ZipWriter::Create(server / "files" / file);
        if (!w) return fail(file, "cannot create archive: " + w.error());
        if (!fill(w.value())) return false;
        auto st = w.value().Finish();
        if (!st) return fail(file, "cannot write archive: " + st.error());
        archives.push_back({ptype, file});
        return true;
    };
    // Media and fixes are copied from disk under their archive names.
    auto fromDisk = [&](Eng::ZipWriter& w, const auto& files) {
        for (auto& [n, p] : files)
            if (auto st = w.AddFileFromDisk(n, p); !st) return fail(n, st.error());
        return true;
    };
    if (!media.empty() && !zip(eResPType::Res, "res", [&](Eng::ZipWriter& w) { return fromDisk(w, media); }))
        return false;
    if (!zip(eResPType::Dat, "dat", [&](Eng::ZipWriter& w) {
            for (auto& [n, b] : dataFiles)
                if (auto st = w.AddFile(n, b); !st) return fail(n, st.error());
            return true;
        }))
        return false;
    if (!fixes.empty() && !zip(eResPType::Hdd, "hdd", [&](Eng::ZipWriter& w) { return fromDisk(w, fixes); }))
        return false;

    say("write release manifest");
    Json arr = Json::array();
    for (auto& a : archives) {
        auto bytes = Eng::ReadFile(server / "files" / a.file);
        if (!bytes) return fail(a.file, bytes.error());
        arr.push_back({{"ptype", static_cast<int>(a.ptype)},
                       {"resversion", N},
                       {"file", a.file},
                       {"resname", a.file},
                       {"remark", "release " + std::to_string(N)},
                       {"filehash", Eng::Crypto::Md5Hex(bytes.value())},
                       {"filesize", static_cast<int64_t>(bytes.value().size())}});
    }
    // Contact configuration and update notice from @contact / @update, read through the
    // records so unknown keys and bad numbers are caught.
    auto recordFrom = [&](const std::map<std::string, std::string>& kv, const Refl::TypeDesc& type,
                          const SourcePos& pos, std::initializer_list<const char*> extra) -> Json {
        Json obj = Json::object();
        for (auto& [k, v] : kv) {
            if (std::find_if(extra.begin(), extra.end(), [&](const char* e) { return k == e; }) !=
                extra.end())
                continue;
            bool known = false, numeric = false;
            for (auto& f : type.fields)
                if (f.name == k) known = true, numeric = f.type().kind == Refl::Kind::Int32;
            if (!known) {
                diags.push_back({Diagnostic::Level::Error, pos, "unknown key " + k + "="});
                continue;
            }
            if (numeric) {
                bool ok = !v.empty() && v.find_first_not_of("-0123456789") == std::string::npos;
                if (!ok) diags.push_back({Diagnostic::Level::Error, pos, k + "= needs a whole number"});
                obj[k] = ok ? std::stoi(v) : 0;
            } else {
                obj[k] = v;
            }
        }
        return obj;
    };
    JConfigData contact;
    if (auto st = RecordJson::FromJsonInto(
            recordFrom(story.contact, Refl::TypeOf<JConfigData>(), story.contactPos, {}).dump(), contact);
        !st)
        return fail(story.contactPos.Text(), st.error());
    Json update = recordFrom(story.update, Refl::TypeOf<JUpdateInfo>(), story.updatePos, {"minversion"});
    update.erase("checkupdate");  // the server decides that per client
    int minVersion = story.update.count("minversion") ? std::atoi(story.update.at("minversion").c_str()) : 0;
    if (hasErrors()) return false;
    JAmmountmentInfo notice;
    notice.aid = N;
    notice.novelid = story.novelid;
    notice.title = story.title;
    notice.content = "版本 " + std::to_string(N);
    Json manifest = {
        {"config", Json::parse(RecordJson::ToJson(contact))},
        {"minversioncode", minVersion},
        {"update", update},
        {"archives", arr},
        {"files",
         Json::array(
             {{{"resversion", N}, {"type", static_cast<int>(eResType::BaseDat)}, {"filename", baseName}},
              {{"resversion", N}, {"type", static_cast<int>(eResType::ReadDat)}, {"filename", readName}}})},
        {"serverlist", Json::array()},
        {"announcement", Json::parse(RecordJson::ToJson(notice))}};
    if (!write(server / "release.json", manifest.dump(2) + "\n")) return false;
    say("done: release " + std::to_string(N) + ", " + std::to_string(story.chapters.size()) + " chapters, " +
        std::to_string(media.size()) + " media files");
    return !hasErrors();
}

}  // namespace Qel::Story
