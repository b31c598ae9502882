// The story linter: a breadth-first walk over play-throughs (chapter, item, the choices
// that branch checks look at), which yields reachability and the shortest witness of
// every ending.
#include "tools/story/StoryLinter.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>

#include "tools/story/StoryCompiler.h"
#include "tools/story/StoryLists.h"
#include "tools/story/StoryParser.h"

namespace Qel::Story {
namespace fs = std::filesystem;

// Counts Error and MissingMedia together and leaves out warnings and notes: two errors, one
// missing file and three warnings give 3.
int LintResult::Errors() const {
    return static_cast<int>(std::count_if(diags.begin(), diags.end(), [](auto& d) {
        return d.level == Diagnostic::Level::Error || d.level == Diagnostic::Level::MissingMedia;
    }));
}
// This count is a subset of what Errors returns, so the two must not be added up.
int LintResult::MissingMedia() const {
    return static_cast<int>(std::count_if(
        diags.begin(), diags.end(), [](auto& d) { return d.level == Diagnostic::Level::MissingMedia; }));
}

// Parses the folder, then hands the story by value to the overload below, because that one cuts
// the story down to a release while linting. Parse findings are put in front of the lint findings,
// so bad syntax is listed before whatever it caused.
LintResult StoryLinter::Lint(const fs::path& source, int release) {
    LintResult r;
    StorySource story = StoryParser::ParseFolder(source, r.diags);
    auto more = Lint(std::move(story), source, release);
    r.diags.insert(r.diags.end(), more.diags.begin(), more.diags.end());
    r.endings = std::move(more.endings);
    return r;
}

namespace {

// One point of a play-through waiting in the queue. Two states with equal keys have the same
// future, which is what lets the walk drop the later one.
struct State {
    int chapter = 0;          // index into story.chapters
    int item = 0;             // index of the item to read next
    // Must stay sorted: Key compares the list in order, and the walk searches it with
    // binary_search.
    std::vector<int> chosen;  // chosen options that checks look at, sorted
    // -1 means no death branch is open; deathItem counts only while this is 0 or more.
    int deathChapter = -1;    // branch point a death returns to
    int deathItem = 0;
    std::vector<WitnessStep> path;  // choices so far
    // The path is left out on purpose, since including it would make nearly every state unique.
    // The start state gives "0:0:-1:0" when the first main chapter has index 0; with options 12
    // and 40 chosen, ",12,40" follows.
    std::string Key() const {
        std::string k = std::to_string(chapter) + ":" + std::to_string(item) + ":" +
                        std::to_string(deathChapter) + ":" + std::to_string(deathItem);
        for (int c : chosen) k += "," + std::to_string(c);
        return k;
    }
};

}  // namespace

LintResult StoryLinter::Lint(StorySource story, const fs::path& source, int release) {
    LintResult r;
    auto add = [&](Diagnostic::Level l, const SourcePos& p, const std::string& t) {
        r.diags.push_back({l, p, t});
    };
    // Has to run before ApplyRelease, which removes the very chapters and items whose since values
    // are compared here.
    int newest = 1;
    for (auto& c : story.chapters) {
        newest = std::max(newest, c.since);
        for (auto& i : c.items) newest = std::max(newest, i.since);
    }
    if (release <= 0) release = newest;
    // Filtering comes before Check, so a reference to a chapter that this release does not hold
    // yet is judged as missing, and the links cover just the chapters that are left.
    StoryParser::ApplyRelease(story, release);
    auto links = StoryCompiler::Check(story, r.diags);

    // The game reads one novel on one story line and draws one role as the player's own.
    const SourcePos top{story.files.empty() ? source.string() : story.files.front(), 1};
    if (story.novelid != GAME_NOVEL_ID)
        add(Diagnostic::Level::Error, top,
            "the novel id is " + std::to_string(story.novelid) + "; the game reads novel " +
                std::to_string(GAME_NOVEL_ID));
    if (story.lineid != GAME_LINE_ID)
        add(Diagnostic::Level::Error, top,
            "the story line is " + std::to_string(story.lineid) + "; the game lists line " +
                std::to_string(GAME_LINE_ID));
    // A missing lead is reported only when the story defines roles at all. With a lead present,
    // its id is compared, not its key.
    if (const SourceRole* lead = story.Role(story.lead)) {
        if (lead->id != GAME_PLAYER_ROLE_ID)
            add(Diagnostic::Level::Error, lead->pos,
                "the lead role \"" + story.lead + "\" has id " + std::to_string(lead->id) +
                    "; the game draws role " + std::to_string(GAME_PLAYER_ROLE_ID) + " as the player's own");
    } else if (!story.roles.empty()) {
        add(Diagnostic::Level::Error, top,
            "no lead role (@novel lead=KEY): the game needs the player's own role");
    }

    // Runs on the filtered story, so media named only by later items is not asked for.
    for (auto& m : StoryCompiler::CollectMedia(story))
        if (StoryCompiler::FindMedia(source, m.name, release).empty())
            add(Diagnostic::Level::MissingMedia, m.pos, "missing " + m.kind + " file \"" + m.name + "\"");

    // Index of chapters and of the options checks look at.
    auto& chs = story.chapters;
    // Both maps hold positions in chs, which stay valid because the chapter list is not changed
    // from here on. For a repeated key or id the last chapter wins.
    std::map<std::string, int> byKey;
    std::map<int, int> byId;
    for (size_t i = 0; i < chs.size(); ++i)
        byKey[chs[i].key] = static_cast<int>(i), byId[chs[i].id] = static_cast<int>(i);
    // Each option is findable as "label" and as "chapter.label". emplace keeps the first owner, so
    // a plain label used in two chapters means the earlier one, and the chapter form reaches the
    // other.
    std::map<std::string, int> optionByLabel;
    for (auto& c : chs)
        for (auto& it : c.items)
            for (auto& o : it.options) {
                optionByLabel.emplace(o.label, o.id);
                optionByLabel.emplace(c.key + "." + o.label, o.id);
            }
    // Only options named by some check are remembered in a state. Remembering each choice would
    // multiply the states without changing where any play-through can go.
    std::set<int> relevant;
    for (auto& c : chs)
        for (auto& it : c.items)
            if (it.type == eConType::BranchPoint100)
                for (const char* k : {"any", "all", "none"})
                    for (auto& l : SplitList(it.ext.count(k) ? it.ext.at(k) : ""))
                        if (optionByLabel.count(l)) relevant.insert(optionByLabel[l]);
    std::vector<int> mains;
    for (size_t i = 0; i < chs.size(); ++i)
        if (chs[i].kind == "main") mains.push_back(static_cast<int>(i));
    // Sorted by index, so mains[0] is the start of the story and nextMain can stop at its first
    // hit, whatever order the files list the chapters in.
    std::sort(mains.begin(), mains.end(), [&](int a, int b) { return chs[a].index < chs[b].index; });
    // Returns the main chapter with the next higher index, or -1 after the last. With indexes 1, 2
    // and 5, chapter 2 leads to 5. Equal indexes do not follow each other.
    auto nextMain = [&](int chapterIdx) -> int {
        int idx = chs[chapterIdx].index;
        for (int m : mains)
            if (chs[m].index > idx) return m;
        return -1;
    };

    // Sized to match chs and its items exactly, since the walk writes by chapter and item position
    // without further checks.
    std::vector<std::vector<bool>> seenItem(chs.size());
    for (size_t i = 0; i < chs.size(); ++i) seenItem[i].assign(chs[i].items.size(), false);
    std::vector<bool> seenChapter(chs.size(), false);
    // Holds, for each ending chapter, the choices of the first play-through that got to its end.
    std::map<int, std::vector<WitnessStep>> endingPath;

    if (mains.empty()) {
        add(Diagnostic::Level::Error, {story.files.empty() ? "" : story.files[0], 1},
            "the story has no main-line chapter");
    } else {
        std::deque<State> queue;
        std::set<std::string> visited;
        // The start: first main chapter, first item, nothing chosen, no death to return from,
        // empty path.
        queue.push_back({mains[0], 0, {}, -1, 0, {}});
        int budget = 200000;  // plenty for a story; guards against a state explosion
        while (!queue.empty() && --budget > 0) {
            State s = std::move(queue.front());
            queue.pop_front();
            // The queue is first in, first out, so the state that arrives first took the fewest
            // jumps, and its path is the one kept. This test also ends loops between chapters, as
            // coming back with the same choices gives the same key.
            if (!visited.insert(s.Key()).second) continue;
            auto& c = chs[s.chapter];
            seenChapter[s.chapter] = true;
            bool branched = false;
            // Takes the state by value: one caller may queue several successors, and each needs
            // its own path and choices.
            auto enter = [&](State n, int chapter, int item) {
                n.chapter = chapter;
                n.item = item;
                queue.push_back(std::move(n));
            };
            for (int i = s.item; i < static_cast<int>(c.items.size()) && !branched; ++i) {
                auto& it = c.items[i];
                seenItem[s.chapter][i] = true;
                // Chapters tied to props of a reachable scene are marked as read from start to end
                // and are not queued, because the reader stays in the current chapter and the walk
                // goes on with the next item.
                if (it.type == eConType::Panorama) {
                    // Chapters read over the scene by its props.
                    for (auto& sc :
                         StoryCompiler::ScenesFrom(story, it.ext.count("scene") ? it.ext.at("scene") : ""))
                        for (auto& p : story.props) {
                            auto at = p.attrs.find("chapter");
                            auto ps = p.attrs.find("scene");
                            if (at == p.attrs.end() || ps == p.attrs.end() || ps->second != sc ||
                                !byKey.count(at->second))
                                continue;
                            int k = byKey[at->second];
                            seenChapter[k] = true;
                            std::fill(seenItem[k].begin(), seenItem[k].end(), true);
                        }
                }
                // Each option becomes its own successor. An option without a target goes on at the
                // next item, one with a known target starts that chapter at item 0, and one with
                // an unknown target queues nothing.
                if (!it.options.empty()) {
                    for (auto& o : it.options) {
                        State n = s;
                        n.path.push_back({o.title, o.pos});
                        // An option picked twice is stored once, so repeating a choice does not
                        // make a new state.
                        if (relevant.count(o.id) &&
                            !std::binary_search(n.chosen.begin(), n.chosen.end(), o.id)) {
                            n.chosen.push_back(o.id);
                            std::sort(n.chosen.begin(), n.chosen.end());
                        }
                        auto t = o.target.empty() ? byKey.end() : byKey.find(o.target);
                        if (t != byKey.end()) {
                            // Remembers this same item, not the next one, so that after the death
                            // the reader faces the options again.
                            if (chs[t->second].kind == "death") n.deathChapter = s.chapter, n.deathItem = i;
                            enter(std::move(n), t->second, 0);
                        } else if (o.target.empty()) {
                            enter(std::move(n), s.chapter, i + 1);
                        }
                    }
                    // Stops the reading loop. Items after the options count as seen only if an
                    // option without a target leads on to them.
                    branched = true;
                } else if (it.type == eConType::BranchPoint100) {
                    auto has = [&](const std::string& l) {
                        auto f = optionByLabel.find(l);
                        return f != optionByLabel.end() &&
                               std::binary_search(s.chosen.begin(), s.chosen.end(), f->second);
                    };
                    auto get = [&](const char* k) { return SplitList(it.ext.count(k) ? it.ext.at(k) : ""); };
                    auto any = get("any"), all = get("all"), none = get("none");
                    // An empty any list counts as met, as do empty all and none lists. For any=a,b
                    // none=c with only b chosen the check holds; choosing c as well makes it fail.
                    bool holds = (any.empty() || std::any_of(any.begin(), any.end(), has)) &&
                                 std::all_of(all.begin(), all.end(), has) &&
                                 std::none_of(none.begin(), none.end(), has);
                    auto t = byKey.find(it.ext.count("target") ? it.ext.at("target") : "");
                    // A check that fails, or whose target is unknown, falls through to the next
                    // item of the same chapter.
                    if (holds && t != byKey.end()) {
                        enter(s, t->second, 0);
                        branched = true;
                    }
                }
            }
            if (branched) continue;
            // End of the chapter.
            if (c.IsEnding() || c.finishtype > 0) {
                // emplace leaves an earlier path in place, so the witness is the first one found.
                endingPath.emplace(s.chapter, s.path);
                continue;
            }
            auto& l = links[c.key];
            if (c.kind == "death") {
                // The return point is used once and then cleared. Without one the play-through
                // simply stops here.
                if (s.deathChapter >= 0) {
                    State n = s;
                    n.deathChapter = -1;
                    enter(std::move(n), s.deathChapter, s.deathItem);
                }
                continue;
            }
            // An explicit return comes before the main line. The item stays 0 when nextcon matches
            // none of the chapter's items.
            if (l.nextchapter && byId.count(l.nextchapter)) {
                int t = byId[l.nextchapter], item = 0;
                for (size_t k = 0; k < chs[t].items.size(); ++k)
                    if (chs[t].items[k].id == l.nextcon) item = static_cast<int>(k);
                enter(s, t, item);
                continue;
            }
            // A side chapter with no return continues after the main chapter it grew from, found
            // through its root. When neither that nor a later main chapter exists, the
            // play-through ends.
            int from = c.kind == "main" ? s.chapter : (byId.count(l.root) ? byId[l.root] : -1);
            int nm = from >= 0 ? nextMain(from) : -1;
            if (nm >= 0) enter(s, nm, 0);
        }
        // The budget is lowered only while states are waiting, so reaching 0 means the walk was
        // cut short. Chapters reported as unreachable below may then just be unexplored.
        if (budget <= 0)
            add(Diagnostic::Level::Warning, chs[mains[0]].pos, "too many play-throughs to explore them all");
    }

    for (size_t i = 0; i < chs.size(); ++i) {
        if (!seenChapter[i]) {
            add(Diagnostic::Level::Error, chs[i].pos,
                "chapter \"" + chs[i].key + "\" is unreachable from the start");
            // One finding for the chapter is enough; its items would all repeat it.
            continue;
        }
        for (size_t k = 0; k < chs[i].items.size(); ++k)
            if (!seenItem[i][k]) {
                add(Diagnostic::Level::Error, chs[i].items[k].pos,
                    "item is unreachable (every option before it leaves the chapter)");
                break;  // the rest of the chapter follows from this one
            }
    }
    // Endings.
    for (size_t i = 0; i < chs.size(); ++i) {
        if (!chs[i].IsEnding() && chs[i].finishtype <= 0) continue;
        EndingWitness w;
        w.chapter = chs[i].key;
        auto it = endingPath.find(static_cast<int>(i));
        if (it != endingPath.end()) {
            w.reached = true;
            w.steps = it->second;
            std::string text = "ending \"" + chs[i].key + "\" (" + chs[i].kind + ") is reached by:";
            if (w.steps.empty()) text += " no choice at all";
            for (auto& st : w.steps) text += " 「" + st.title + "」(" + st.pos.Text() + ")";
            add(Diagnostic::Level::Note, chs[i].pos, text);
        } else {
            // Looks at the written references, not at the walk, to tell an ending nobody points to
            // from one whose way in is blocked.
            bool entered = false;
            for (auto& c : chs)
                for (auto& item : c.items) {
                    for (auto& o : item.options) entered = entered || o.target == chs[i].key;
                    if (item.type == eConType::BranchPoint100 && item.ext.count("target") &&
                        item.ext.at("target") == chs[i].key)
                        entered = true;
                }
            for (auto& c : chs)
                if (!c.returnTo.empty() && c.returnTo.rfind(chs[i].key, 0) == 0) entered = true;
            w.why = !entered ? "no option, branch check or return leads to it"
                    : seenChapter[i]
                        ? "it is entered but never ends (a later choice always leaves it)"
                        : "every option or check leading to it is itself unreachable, or its check "
                          "condition can never hold";
            add(Diagnostic::Level::Error, chs[i].pos,
                "ending \"" + chs[i].key + "\" cannot be reached: " + w.why);
        }
        // Reached or not, each ending chapter adds one witness, in chapter order.
        r.endings.push_back(w);
    }
    return r;
}

}  // namespace Qel::Story
