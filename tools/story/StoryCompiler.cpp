// The story compiler's checks: the reference check that also works out how chapters hang
// together, and the media list with its lookup in the source folder. The records are made
// by StoryRecords, the files written by StoryBuild.
#include "tools/story/StoryCompiler.h"

#include <algorithm>
#include <set>

#include "src/data/JContExtInfo.h"

#include "tools/story/StoryBuild.h"
#include "tools/story/StoryLists.h"
#include "tools/story/StoryNames.h"

namespace Qel::Story {
namespace fs = std::filesystem;
using namespace Names;

// Walks the scene graph from one scene with a work list: a prop whose scene= is the current scene
// and whose toscene= is set is an edge. The result holds the start scene first, then the scenes
// reached, each once. An unknown start scene gives an empty list.
std::vector<std::string> StoryCompiler::ScenesFrom(const StorySource& story, const std::string& scene) {
    std::vector<std::string> out;
    std::vector<std::string> todo = {scene};
    while (!todo.empty()) {
        std::string k = todo.back();
        todo.pop_back();
        // Skipping scenes already in the result is what ends the walk when props lead back and
        // forth, such as hall to attic and attic to hall. Undefined scenes are dropped silently
        // here; CheckScenesAndProps reports a bad toscene=.
        if (!story.Scene(k) || std::find(out.begin(), out.end(), k) != out.end()) continue;
        out.push_back(k);
        for (auto& p : story.props)
            if (Get(p.attrs, "scene") == k && !Get(p.attrs, "toscene").empty())
                todo.push_back(Get(p.attrs, "toscene"));
    }
    return out;
}

// Puts a name into the prefixed form, so "smile" becomes "emoji_smile". A name that has the prefix
// already, or is empty, comes back unchanged, so applying it twice is harmless.
std::string StoryCompiler::EmojiName(const std::string& s) {
    if (s.empty() || s.rfind("emoji_", 0) == 0) return s;
    return "emoji_" + s;
}

// Builds the portrait's file name from the role's spine= value: "lin_spine" becomes "lin."
// followed by the story's spine suffix and platform letter.
std::string StoryCompiler::PortraitFile(const StorySource& story, const std::string& spine) {
    std::string p = spine;
    // The search restarts from the front after each removal, so all occurrences go; 6 is the
    // length of "_spine".
    for (size_t at; (at = p.find("_spine")) != std::string::npos;) p.erase(at, 6);
    return p + "." + story.spineSuffix + story.platformLetter;
}

namespace {

// [SECTION] Reference check

// One run of StoryCompiler::Check: the findings go to `diags` in source order per stage.
class ReferenceCheck {
public:
    // The label map is built once here, because each branch check looks its labels up in it.
    ReferenceCheck(const StorySource& story, std::vector<Diagnostic>& diags)
        : story(story), diags(diags), labels(OptionLabels(story)) {}

    // The order of the link stages matters: FindParents works parents out from the content,
    // ReadParentsAndReturns then lets a written parent= override them, and FindRoots needs the
    // final parents. An error does not stop the run, so one pass can report many findings.
    std::map<std::string, ChapterLinks> Run() {
        if (!story.lead.empty() && !story.Role(story.lead))
            Err({story.files.empty() ? "" : story.files[0], 1},
                "unknown lead role key \"" + story.lead + "\"");
        for (auto& r : story.roles)
            if (Get(r.attrs, "name").empty()) Err(r.pos, "role \"" + r.key + "\" has no name=");
        for (auto& c : story.chapters) CheckChapter(c);
        FindParents();
        ReadParentsAndReturns();
        FindRoots();
        // CollectMedia lists a name once, at its first use, so a bad name used in ten places gives
        // one error.
        for (auto& m : StoryCompiler::CollectMedia(story))
            if (!StoryCompiler::SafeMediaName(m.name))
                Err(m.pos, "media name \"" + m.name +
                               "\" must be a relative path inside the files cache (no .., no leading /)");
        CheckScenesAndProps();
        // Moving the member out leaves this object without its result, so Run is good for one call
        // per object.
        return std::move(links);
    }

private:
    void Err(const SourcePos& p, const std::string& t) { diags.push_back({Diagnostic::Level::Error, p, t}); }
    void Warn(const SourcePos& p, const std::string& t) {
        diags.push_back({Diagnostic::Level::Warning, p, t});
    }

    // An unknown role ends the check, since there is no expression list to compare with. The
    // expression is checked only when one is given and the role lists some; it may match as
    // written or with the prefix, so "smile" is found as "smile" or "emoji_smile".
    void CheckRole(const std::string& key, const SourcePos& pos, const std::string& emoji) {
        const SourceRole* r = story.Role(key);
        if (!r) return Err(pos, "unknown role key \"" + key + "\"");
        if (!emoji.empty() && !r->emojis.empty() &&
            std::find(r->emojis.begin(), r->emojis.end(), StoryCompiler::EmojiName(emoji)) ==
                r->emojis.end() &&
            std::find(r->emojis.begin(), r->emojis.end(), emoji) == r->emojis.end())
            Err(pos, "role \"" + key + "\" has no expression \"" + emoji + "\"");
    }
    // An empty key gets no exemption here, unlike in CheckProp, so callers with an optional target
    // test for empty first. The text in what opens the message.
    void CheckChapterKey(const std::string& key, const SourcePos& pos, const char* what) {
        if (!story.Chapter(key))
            Err(pos, std::string(what) + " leads to no chapter: \"" + key + "\" is not defined");
    }
    // An empty key passes, which lets callers hand over optional attributes without testing them
    // first.
    void CheckProp(const SourcePos& pos, const std::string& key, const char* what) {
        if (!key.empty() && !story.Prop(key))
            Err(pos, std::string(what) + " names no prop: \"" + key + "\" is not defined");
    }

    void CheckChapter(const SourceChapter& c) {
        if (c.kind == "main") {
            if (c.index <= 0) Err(c.pos, "main-line chapter \"" + c.key + "\" needs index= above 0");
            // The index is recorded even when it was just refused, so two main-line chapters with
            // index 0 get the range error each and the second also gets the duplicate error.
            if (!indexes.insert(c.index).second)
                Err(c.pos, "main-line index " + std::to_string(c.index) + " is used twice");
        }
        if (!c.role.empty()) CheckRole(c.role, c.pos, "");
        if (c.items.empty()) Err(c.pos, "chapter \"" + c.key + "\" has no items");
        for (auto& it : c.items) CheckItem(it);
    }

    // Roles, texts, voices, names of effects, and what game items and options lead to.
    void CheckItem(const SourceItem& it) {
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
        // Only a warning, so a story with such an item still builds. A type added to the game must
        // be added to this set too, or its items keep being reported.
        if (!handled.count(it.type))
            Warn(it.pos,
                 "item type " + std::to_string(static_cast<int>(it.type)) + " is skipped by the game");
        if (it.type == eConType::Dialogue1 || it.type == eConType::Answer200)
            CheckRole(it.role, it.pos, it.emoji);
        if (it.type == eConType::ChangeCharacter101 || it.type == eConType::RecoverCharacter102)
            CheckRole(it.role, it.pos, "");
        for (auto& s : it.stage) CheckRole(s.key, it.pos, s.emoji);
        // Other item types may have no text without a finding here.
        if ((it.type == eConType::Aside0 || it.type == eConType::Dialogue1) && it.text.empty())
            Err(it.pos, "empty line");
        // A line has one piece more than it has {split} marks: "Hello{split}there" has 2 pieces
        // and takes up to 2 voices, while a third is an error. Fewer voices than pieces is
        // accepted.
        if (!it.voices.empty()) {
            size_t pieces = 1;
            // Stepping by 7, the length of "{split}", moves past the mark just found; without it
            // the same mark would be found forever.
            for (size_t at = 0; (at = it.text.find("{split}", at)) != std::string::npos; at += 7) ++pieces;
            if (it.voices.size() > pieces)
                Err(it.pos, std::to_string(it.voices.size()) + " voices for " + std::to_string(pieces) +
                                " text pieces (one voice per {split} piece)");
        }
        bool ok = true;
        if (it.hasSky) Lookup(SKY, it.sky, ok);
        if (!ok) Err(it.pos, "unknown weather \"" + it.sky + "\"");
        // The comma operator runs the lookup for its effect on ok and then tests ok; the looked-up
        // value is not needed here. The checks below use the same form.
        if (!it.over.empty() && (Lookup(OVER, it.over, ok), !ok))
            Err(it.pos, "unknown transition \"" + it.over + "\"");
        if (!it.overto.empty() && (Lookup(OVERTO, it.overto, ok), !ok))
            Err(it.pos, "unknown transition direction \"" + it.overto + "\"");
        for (auto& a : it.addons)
            if (Lookup(ADDON, a, ok), !ok) Err(it.pos, "unknown add-on effect \"" + a + "\"");
        if (it.hasBg) {
            if (!Get(it.bgArgs, "anim").empty() && (Lookup(ANIM, Get(it.bgArgs, "anim"), ok), !ok))
                Err(it.pos, "unknown background animation \"" + Get(it.bgArgs, "anim") + "\"");
            if (!Get(it.bgArgs, "move").empty() && (Lookup(MOVE, Get(it.bgArgs, "move"), ok), !ok))
                Err(it.pos, "unknown slide direction \"" + Get(it.bgArgs, "move") + "\"");
        }
        if (it.type == eConType::Door) {
            std::string t = Lower(Get(it.ext, "type"));
            // A door without type= takes the Normal value. Other types that the table knows are
            // still refused, because the value itself must equal Normal.
            int v = t.empty() ? static_cast<int>(eDoorType::Normal) : Lookup(DOOR, t, ok);
            if (!ok || v != static_cast<int>(eDoorType::Normal))
                Err(it.pos, "door type \"" + Get(it.ext, "type") + "\": only Normal doors are supported");
        }
        if (it.type == eConType::RunGame) {
            std::string l = Lower(Get(it.ext, "level"));
            if (!l.empty() && (Lookup(LEVEL, l, ok), !ok)) Err(it.pos, "unknown run level \"" + l + "\"");
        }
        if (it.type == eConType::Panorama && !story.Scene(Get(it.ext, "scene")))
            Err(it.pos, "panorama names no scene: \"" + Get(it.ext, "scene") + "\" is not defined");
        // The three label lists may be empty, but the target must name a chapter. A label shared
        // by several options is refused because it would not say which option is meant; the longer
        // chapter.label form tells them apart.
        if (it.type == eConType::BranchPoint100) {
            CheckChapterKey(Get(it.ext, "target"), it.pos, "branch check");
            for (const char* k : {"any", "all", "none"})
                for (auto& l : SplitList(Get(it.ext, k))) {
                    auto f = labels.find(l);
                    if (f == labels.end())
                        Err(it.pos, "branch check names no option: \"" + l + "\" is not an option label");
                    else if (f->second.size() > 1)
                        Err(it.pos, "option label \"" + l + "\" is ambiguous; write chapter.label");
                }
        }
        if (!it.options.empty() && it.type != eConType::Aside0 && it.type != eConType::Dialogue1)
            Err(it.pos, "only narration and dialogue lines can carry options");
        // An option may have no target and a reply no role, so both are checked only when given.
        for (auto& o : it.options) {
            if (!o.target.empty()) CheckChapterKey(o.target, o.pos, "option");
            for (auto& r : o.replies)
                if (!r.role.empty()) CheckRole(r.role, r.pos, r.emoji);
        }
    }

    // Parents: the chapter whose option or check leads here.
    void FindParents() {
        // Chapters and items are visited in story order, and the first one that leads to a chapter
        // becomes its parent. If chapters 3 and 5 both offer an option into the same side chapter,
        // its parent is 3 when chapter 3 comes first.
        for (auto& c : story.chapters)
            for (auto& it : c.items) {
                // Main-line chapters are left out because they are roots themselves. Undefined
                // targets are passed over, as other checks report them. A parent of 0 means none
                // found yet, so later finds do not replace the first.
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
                    for (auto& sc : StoryCompiler::ScenesFrom(story, Get(it.ext, "scene")))
                        for (auto& p : story.props)
                            if (Get(p.attrs, "scene") == sc && !Get(p.attrs, "chapter").empty())
                                enter(Get(p.attrs, "chapter"));
            }
    }

    // Written parent= and return= of every chapter.
    void ReadParentsAndReturns() {
        for (auto& c : story.chapters) {
            // Indexing creates an entry for each chapter, including those that nothing leads to,
            // so the result covers the whole story.
            auto& l = links[c.key];
            if (c.kind == "main") {
                // The main line has neither parent nor root, and a parent= written on such a
                // chapter is ignored.
                l.parent = l.root = 0;
            } else if (!c.parent.empty()) {
                // A written parent= replaces the one FindParents found. If it names no chapter,
                // the found one stays and the error is reported.
                auto* p = story.Chapter(c.parent);
                if (!p)
                    Err(c.pos, "parent \"" + c.parent + "\" is not a chapter");
                else
                    l.parent = p->id;
            }
            if (!c.returnTo.empty()) {
                // The form is chapter or chapter/label: "ch2/door" sets nextchapter to the id of
                // ch2 and nextcon to the id of its item labelled door. With "ch2" alone, nextcon
                // is left as it was.
                auto parts = SplitList(c.returnTo, '/');
                auto* t = parts.empty() ? nullptr : story.Chapter(parts[0]);
                if (!t) {
                    Err(c.pos, "return= leads to no chapter: \"" + c.returnTo + "\"");
                } else {
                    l.nextchapter = t->id;
                    if (parts.size() > 1) {
                        bool found = false;
                        for (auto& it : t->items)
                            if (it.label == parts[1]) l.nextcon = it.id, found = true;
                        if (!found)
                            Err(c.pos, "return= names no item #" + parts[1] + " in chapter " + parts[0]);
                    }
                }
            }
        }
    }

    // Roots follow parents up to the main line.
    void FindRoots() {
        for (auto& c : story.chapters) {
            auto& l = links[c.key];
            if (c.kind == "main") continue;
            // Runs after both parent stages, so 0 here means that neither the content nor a
            // parent= gave one.
            if (!l.parent) {
                Err(c.pos, "chapter \"" + c.key +
                               "\" is not main-line and nothing leads to it (no option, check or parent=)");
                continue;
            }
            // Climbs from the parent until it meets a main-line chapter, whose id becomes the
            // root. With chapter 7 under 5 and 5 under main-line chapter 1, cur goes from 5 to 1
            // and stops. The guard ends the climb after about 100 steps, since written parents can
            // form a loop.
            int cur = l.parent, guard = 0;
            for (;;) {
                const SourceChapter* p = nullptr;
                // Links hold chapter ids while the map is keyed by chapter key, so each step has
                // to search the chapters for the id.
                for (auto& x : story.chapters)
                    if (x.id == cur) p = &x;
                if (!p || p->kind == "main" || ++guard > 100) break;
                cur = links[p->key].parent;
            }
            l.root = cur;
        }
    }

    void CheckScenesAndProps() {
        for (auto& s : story.scenes) {
            for (const char* k : {"props", "active", "need"})
                for (auto& p : SplitList(Get(s.attrs, k))) CheckProp(s.pos, p, "scene");
            CheckProp(s.pos, Get(s.attrs, "cleartip"), "scene");
        }
        for (auto& p : story.props) {
            bool ok = true;
            Lookup(PROPTYPE, Lower(Get(p.attrs, "type")), ok);
            if (!ok) Err(p.pos, "unknown prop type \"" + Get(p.attrs, "type") + "\"");
            if (!Get(p.attrs, "leave").empty() && (Lookup(LEAVE, Get(p.attrs, "leave"), ok), !ok))
                Err(p.pos, "unknown leave rule \"" + Get(p.attrs, "leave") + "\"");
            // A prop must belong to a defined scene, while toscene= and chapter= further down are
            // checked only when set.
            if (!story.Scene(Get(p.attrs, "scene")))
                Err(p.pos, "prop names no scene: \"" + Get(p.attrs, "scene") + "\"");
            for (const char* k :
                 {"toprop", "ext.toprop", "needprop", "totool", "tofile", "finishadd", "finishremove"})
                CheckProp(p.pos, Get(p.attrs, k), "prop");
            // Unlike the single keys above, from= holds a list, so its entries are checked one by
            // one.
            for (auto& f : SplitList(Get(p.attrs, "from"))) CheckProp(p.pos, f, "prop");
            if (!Get(p.attrs, "toscene").empty() && !story.Scene(Get(p.attrs, "toscene")))
                Err(p.pos, "prop names no scene: \"" + Get(p.attrs, "toscene") + "\"");
            if (!Get(p.attrs, "chapter").empty() && !story.Chapter(Get(p.attrs, "chapter")))
                Err(p.pos, "prop names no chapter: \"" + Get(p.attrs, "chapter") + "\"");
        }
    }

    const StorySource& story;                   // what is checked
    std::vector<Diagnostic>& diags;             // findings
    const OptionLabelMap labels;                // option labels, for branch checks
    std::set<int> indexes;                      // main-line indexes seen so far
    // References into a std::map stay valid when entries are added, which FindRoots relies on
    // while it holds one entry and indexes others.
    std::map<std::string, ChapterLinks> links;  // the result
};

}  // namespace

// The links come back even when errors were found, so a caller must look at the findings before
// using them, as StoryBuild::ParseAndCheck does. Findings are appended to those already in diags.
std::map<std::string, ChapterLinks> StoryCompiler::Check(const StorySource& story,
                                                         std::vector<Diagnostic>& diags) {
    return ReferenceCheck(story, diags).Run();
}

// [SECTION] Media list

std::vector<MediaRef> StoryCompiler::CollectMedia(const StorySource& story) {
    // Names are gathered from roles, scenes, props and chapters in that order, which is also the
    // order in which StoryBuild looks for and packs the files.
    std::vector<MediaRef> out;
    std::set<std::string> seen;
    auto add = [&](const std::string& name, const char* kind, const SourcePos& pos) {
        // The first use of a name fixes its kind and position: a picture that is a role's avatar
        // and later a background is listed once, at the role. Empty names are dropped here, so
        // callers can pass optional attributes directly.
        if (name.empty() || !seen.insert(name).second) return;
        out.push_back({name, kind, pos});
    };
    for (auto& r : story.roles) {
        // Tested before the call because PortraitFile turns an empty spine into a name that is not
        // empty, which add would accept.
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
        // Each entry is a picture, optionally followed by a colon and a sound: "map.png:wind.ogg"
        // adds both files, "map.png" just the picture.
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
            // Markers stand in the background field without naming a file. The ending decides the
            // kind and is compared with its case, so "rain.mp4" is a video and "rain.MP4" a
            // picture.
            if (it.hasBg && !IsMarker(it.bg))
                add(it.bg, it.bg.size() > 4 && it.bg.ends_with(".mp4") ? "video" : "picture", it.pos);
            // "clear" and "follow" are control words in the music field; without this test they
            // would be looked for as files.
            if (it.music != "clear" && it.music != "follow") add(it.music, "music", it.pos);
            for (auto& v : it.voices) add(v, "voice", it.pos);
            for (auto& s : it.sounds) add(s, "sound", it.pos);
            // For these types the item's text is a file name, not a line to show.
            if (it.type == eConType::Image2 || it.type == eConType::PropImage10)
                add(it.text, "picture", it.pos);
            if (it.type == eConType::Video3) add(it.text, "video", it.pos);
            if (it.type == eConType::RunGame) add(Get(it.ext, "back"), "picture", it.pos);
            // Replies carry their own voices, listed at the reply's position rather than the
            // item's.
            for (auto& o : it.options)
                for (auto& r : o.replies)
                    for (auto& v : r.voices) add(v, "voice", r.pos);
        }
    }
    return out;
}

// Compares whole path parts, so "a/../b.png" is refused while "a..b.png" passes. A backslash is
// refused on all platforms, because Windows reads it as a separator and others as part of the
// name.
bool StoryCompiler::SafeMediaName(const std::string& name) {
    fs::path p(name);
    if (name.empty() || p.is_absolute() || name.find('\\') != std::string::npos) return false;
    for (auto& part : p)
        if (part == ".." || part == ".") return false;
    return true;
}

// The newest version of a file wins: for release 4 the search goes through release4, release3 and
// release2, then the plain media folder. Release 1 skips the loop and uses the plain folder alone.
// An empty path means not found, which CollectMediaFiles turns into a warning.
fs::path StoryCompiler::FindMedia(const fs::path& source, const std::string& name, int release) {
    std::error_code ec;
    if (!SafeMediaName(name)) return {};
    for (int r = release; r >= 2; --r) {
        fs::path p = source / ("release" + std::to_string(r)) / "media" / name;
        // With an error code passed in, a missing folder counts as no file instead of throwing, so
        // the search goes on to the next older release.
        if (fs::is_regular_file(p, ec)) return p;
    }
    fs::path p = source / "media" / name;
    return fs::is_regular_file(p, ec) ? p : fs::path();
}

// StoryBuild keeps references to both arguments; that holds because the object lives only for this
// one call.
bool StoryCompiler::Build(const BuildOptions& options, std::vector<Diagnostic>& diags) {
    return StoryBuild(options, diags).Run();
}

}  // namespace Qel::Story
