// The story source reader: line classification (directives, options, replies, dialogue,
// narration, trailing [attribute] groups), then id assignment and release filtering.
//
// Sections:
//   [SECTION] Source records     findings, chapter kinds, lookups by key
//   [SECTION] Words and groups   tokens, key=value arguments, [attribute] groups of an item
//   [SECTION] Directives         the table of "@word" directives and their readers
//   [SECTION] Lines              one source line: directive, reply, option, dialogue, narration
//   [SECTION] Files, ids and releases
#include "tools/story/StoryParser.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "engine/core/Strings.h"
#include "engine/io/Files.h"

namespace Qel::Story {

// [SECTION] Source records

std::string Diagnostic::Format() const {
    // Missing media is worded as an error as well, in line with LintResult::Errors, which counts
    // it as one.
    const char* tag = level == Level::Error          ? "error"
                      : level == Level::MissingMedia ? "error (missing media)"
                      : level == Level::Warning      ? "warning"
                                                     : "note";
    return pos.Text() + ": " + tag + ": " + text;
}

// "main" has no test of its own and ends in the last return, as does an unknown kind, which
// ReadChapter has already reported.
eBranchType SourceChapter::Stype() const {
    if (kind == "branch") return eBranchType::BRANCH_COPY;
    if (kind == "chat") return eBranchType::Wechat;
    if (kind == "death") return eBranchType::BRANCH_DEAD;
    if (kind == "nice") return eBranchType::BRANCH_END_NICE;
    if (kind == "normal") return eBranchType::BRANCH_END_NOR;
    if (kind == "bad") return eBranchType::BRANCH_END_BAD;
    return eBranchType::BRANCH_NOR;
}

// Linear search that gives the first match or null. The pointer leads into the vector, so adding
// to that list can leave it dangling.
template <class T>
static const T* FindKey(const std::vector<T>& list, const std::string& key) {
    for (const auto& x : list)
        if (x.key == key) return &x;
    return nullptr;
}
const SourceRole* StorySource::Role(const std::string& key) const {
    return FindKey(roles, key);
}
const SourceChapter* StorySource::Chapter(const std::string& key) const {
    return FindKey(chapters, key);
}
const SourceThing* StorySource::Scene(const std::string& key) const {
    return FindKey(scenes, key);
}
const SourceThing* StorySource::Prop(const std::string& key) const {
    return FindKey(props, key);
}

namespace {

// [SECTION] Words and groups

bool IsIdent(std::string_view s) {
    // The first character may not be a digit or a hyphen: "ch-1" is a key, "1ch" and the empty
    // string are not. The casts keep isalpha and isalnum defined for bytes above 127.
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

// Splits on blanks, keeping "quoted text" (quotes removed) as one token; key="a b" works.
std::vector<std::string> SplitArgs(std::string_view s) {
    std::vector<std::string> out;
    std::string cur;
    // any records that a quote was seen, so that "" yields an empty token instead of vanishing. A
    // quote that is never closed runs to the end of the text.
    bool quoted = false, any = false;
    for (char c : s) {
        // The quote only switches the mode and does not end the token, which is how title="a b"
        // stays one piece and becomes title=a b.
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (any || !cur.empty()) out.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += c;
        }
    }
    if (any || !cur.empty()) out.push_back(cur);
    return out;
}

struct Args {
    std::map<std::string, std::string> kv;  // key=value
    std::vector<std::string> words;         // bare words, in order
};

// Reading starts at from, so callers can step over the directive or group name in front.
Args ParseArgs(const std::vector<std::string>& tokens, size_t from) {
    Args a;
    for (size_t i = from; i < tokens.size(); ++i) {
        // Splits at the first "=", so a=b=c gives key a with value b=c. A token starting with "="
        // has no key and counts as a bare word. When a key is repeated, the last value stands.
        auto eq = tokens[i].find('=');
        if (eq != std::string::npos && eq > 0)
            a.kv[tokens[i].substr(0, eq)] = tokens[i].substr(eq + 1);
        else
            a.words.push_back(tokens[i]);
    }
    return a;
}

// Reads the trailing [name args] groups off `line`; returns the body in front of them.
std::string TakeAttributes(const std::string& line, std::vector<std::vector<std::string>>& groups) {
    std::string body = line;
    // Peels one group off the right end per round, until the text no longer ends in a group.
    for (;;) {
        std::string t(Eng::Trim(body));
        // A closing bracket written as \] belongs to the text and stops the peeling.
        if (t.empty() || t.back() != ']' || (t.size() >= 2 && t[t.size() - 2] == '\\')) {
            body = t;
            break;
        }
        auto open = t.rfind('[');
        if (open == std::string::npos) {
            body = t;
            break;
        }
        // Groups come off from right to left, so each goes to the front to restore the written
        // order: "Hi [music a] [sky rain]" takes sky first, then music, and ends with music, sky
        // and the body "Hi".
        groups.insert(groups.begin(), SplitArgs(t.substr(open + 1, t.size() - open - 2)));
        body = t.substr(0, open);
    }
    // Unescape \[ and \] in the text.
    std::string out;
    // Drops a backslash only in front of a bracket. Others stay, because ParseLine still needs a
    // leading one to recognise escaped text.
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\\' && i + 1 < body.size() && (body[i + 1] == '[' || body[i + 1] == ']')) continue;
        out += body[i];
    }
    return out;
}

// "12" is accepted; "12a" returns 12 with ok false; text without a number, or one too large for
// int, returns 0 with ok false. Callers must look at ok before trusting the value.
int ToInt(const std::string& s, bool& ok) {
    try {
        size_t n = 0;
        int v = std::stoi(s, &n);
        ok = n == s.size();
        return v;
    } catch (...) {
        ok = false;
        return 0;
    }
}

// What the reader remembers from line to line within one file. The three pointers lead into
// vectors of the story, so whoever adds to one of these vectors must set the matching pointer
// again.
struct ParseState {
    StorySource& story;
    std::vector<Diagnostic>& diags;
    std::string file;
    int line = 0;
    SourceChapter* chapter = nullptr;
    // Null until the chapter gets its first item, which is how an option with nothing in front of
    // it is noticed.
    SourceItem* lastItem = nullptr;                 // item options attach to
    SourceOption* lastOption = nullptr;             // option replies attach to
    std::vector<std::vector<std::string>> pending;  // attribute-only line, for the next item
    int pendingLine = 0;                            // where that line is
    SourcePos Pos() const { return {file, line}; }
    void Error(const std::string& text) { diags.push_back({Diagnostic::Level::Error, Pos(), text}); }
};

// Groups are applied in order: a repeated single value such as music is replaced, while voices,
// sounds, addons and stage entries add up.
void ApplyItemAttributes(ParseState& st, SourceItem& item,
                         const std::vector<std::vector<std::string>>& groups) {
    for (const auto& g : groups) {
        if (g.empty()) continue;
        const std::string& name = g[0];
        std::vector<std::string> rest(g.begin() + 1, g.end());
        // rest and a are two readings of the same words: rest keeps them as written, a separates
        // key=value pairs from bare ones.
        Args a = ParseArgs(g, 1);
        // Reports the missing value itself, so callers only have to skip their work when it
        // returns false.
        auto need = [&](size_t n) {
            if (rest.size() < n) {
                st.Error("[" + name + "] needs a value");
                return false;
            }
            return true;
        };
        if (!name.empty() && name[0] == '#') {
            item.label = name.substr(1);
        } else if (name == "id") {
            bool ok = false;
            if (need(1)) item.id = ToInt(rest[0], ok);
            if (!ok || item.id <= 0) st.Error("[id] needs a positive whole number");
            // Tells AssignIds to keep this id instead of deriving one from the label.
            item.explicitId = true;
        } else if (name == "bg") {
            if (!need(1)) continue;
            // A group with only arguments, such as [bg anim=move], leaves the picture empty. hasBg
            // then still shows that the group was written.
            item.bg = a.words.empty() ? "" : a.words[0];
            item.bgArgs = a.kv;
            item.hasBg = true;
        } else if (name == "music") {
            if (need(1)) item.music = rest[0];
        } else if (name == "voice") {
            // "-" leaves an empty entry, so the voices after it keep their positions.
            for (auto& v : rest) item.voices.push_back(v == "-" ? "" : v);
        } else if (name == "sound") {
            for (auto& v : rest) item.sounds.push_back(v);
        } else if (name == "sky") {
            if (need(1)) item.sky = rest[0], item.hasSky = true;
        } else if (name == "over") {
            if (need(1)) item.over = rest[0];
            // The direction is optional and keeps its earlier value when only the transition is
            // given.
            if (rest.size() > 1) item.overto = rest[1];
        } else if (name == "addon") {
            for (auto& v : rest) item.addons.push_back(v);
        } else if (name == "stage" || name == "off") {
            // Both names share one list and differ only in the off flag, which keeps the entries
            // in order. "amy(smile)" gives key amy and emoji smile: the bracket is at 3 and the
            // length is 10, so 5 characters are taken from position 4.
            for (auto& v : rest) {
                StageRole r;
                auto p = v.find('(');
                r.key = p == std::string::npos ? v : v.substr(0, p);
                if (p != std::string::npos && v.back() == ')') r.emoji = v.substr(p + 1, v.size() - p - 2);
                r.off = name == "off";
                item.stage.push_back(r);
            }
        } else if (name == "portrait") {
            item.portrait = a.kv;
        } else if (name == "time") {
            bool ok = false;
            if (need(1)) item.optime = ToInt(rest[0], ok);
            if (!ok) st.Error("[time] needs whole seconds");
        } else if (name == "optype") {
            bool ok = false;
            if (need(1)) item.optype = ToInt(rest[0], ok);
            if (!ok || item.optype < 1 || item.optype > 5) st.Error("[optype] must be 1 to 5");
        } else if (name == "call") {
            item.call = true;
        } else if (name == "stop") {
            item.stopSounds = true;
        } else if (name == "since") {
            bool ok = false;
            if (need(1)) item.since = ToInt(rest[0], ok);
            if (!ok || item.since < 1) st.Error("[since] needs a release number");
        } else if (name == "changed") {
            bool ok = false;
            if (!need(2)) continue;
            // The release comes first and the remaining words are the text, joined by single
            // blanks. Quoting the text keeps its spacing.
            int r = ToInt(rest[0], ok);
            if (!ok || r < 1) {
                st.Error("[changed] needs a release number and the new text");
                continue;
            }
            std::string text;
            for (size_t i = 1; i < rest.size(); ++i) text += (i > 1 ? " " : "") + rest[i];
            // Stored by release and not applied yet; ApplyRelease decides later which text counts.
            // A second group for the same release replaces the first.
            item.changedText[r] = text;
        } else {
            st.Error("unknown attribute [" + name + "]");
        }
    }
}

// Needs an open chapter, which callers check first. The returned reference holds until the next
// item is added to that chapter.
SourceItem& NewItem(ParseState& st, eConType type) {
    SourceItem item;
    item.pos = st.Pos();
    item.type = type;
    st.chapter->items.push_back(std::move(item));
    // Taken after push_back, since growing the vector may move its items.
    st.lastItem = &st.chapter->items.back();
    // A new item ends the previous option, so an indented line after it is no longer taken as a
    // reply.
    st.lastOption = nullptr;
    return *st.lastItem;
}

// "key(emoji): text" -> true with the parts.
bool SplitSpeaker(const std::string& body, std::string& key, std::string& emoji, std::string& text) {
    auto colon = body.find(':');
    // A colon in first place has no speaker in front of it, so the line stays plain text.
    if (colon == std::string::npos || colon == 0) return false;
    std::string head = body.substr(0, colon);
    auto p = head.find('(');
    if (p != std::string::npos) {
        // An opened emoji bracket must close right before the colon. "amy(smile): Hi" gives amy,
        // smile and "Hi".
        if (head.back() != ')') return false;
        emoji = head.substr(p + 1, head.size() - p - 2);
        head = head.substr(0, p);
    }
    // This keeps ordinary sentences out: "At 10: go" has a blank in its head and so is narration.
    // emoji may already be filled in by now, so callers may use the parts only when the result is
    // true.
    if (!IsIdent(head)) return false;
    key = head;
    text = Eng::Trim(body.substr(colon + 1));
    return true;
}

// [SECTION] Directives

// One "@word ..." line, split up for the directive that reads it.
struct DirectiveLine {
    std::string word;                              // directive name, without "@"
    Args args;                                     // key=value pairs and bare words after the name
    std::string restText;                          // everything after the name, as written
    std::vector<std::vector<std::string>> groups;  // trailing [attribute] groups
};

// Reads a key=value whole number into `out` (left alone when the key is absent).
void IntArg(ParseState& st, const DirectiveLine& d, const std::string& k, int& out) {
    auto it = d.args.kv.find(k);
    if (it == d.args.kv.end()) return;
    bool ok = false;
    // The value is written even when it is bad, with the error reported next to it; an absent key
    // returns earlier and keeps the default.
    out = ToInt(it->second, ok);
    if (!ok) st.Error(k + "= needs a whole number, got \"" + it->second + "\"");
}

// Gives "" for an absent key, so callers cannot tell it from an empty value. ReadNovel uses count
// where that matters.
std::string Arg(const DirectiveLine& d, const std::string& k) {
    auto it = d.args.kv.find(k);
    return it == d.args.kv.end() ? "" : it->second;
}

// Only the keys that are present are written, so several @novel lines add up, and title="" can
// clear an earlier title.
void ReadNovel(ParseState& st, const DirectiveLine& d) {
    auto& s = st.story;
    auto& kv = d.args.kv;
    IntArg(st, d, "id", s.novelid);
    IntArg(st, d, "line", s.lineid);
    if (kv.count("title")) s.title = kv.at("title");
    if (kv.count("intro")) s.intro = kv.at("intro");
    if (kv.count("lead")) s.lead = kv.at("lead");
    if (kv.count("pause")) s.pauseintro = kv.at("pause");
    if (kv.count("suffix")) s.spineSuffix = kv.at("suffix");
    if (kv.count("platform")) s.platformLetter = kv.at("platform");
}

// @contact and @update: key=value pairs kept for the release manifest.
void ReadContact(ParseState& st, const DirectiveLine& d) {
    // Lines add up here as well: a later one replaces only the keys it repeats, and the stored
    // position is that of the last line.
    for (auto& [k, v] : d.args.kv) st.story.contact[k] = v;
    st.story.contactPos = st.Pos();
}
void ReadUpdate(ParseState& st, const DirectiveLine& d) {
    for (auto& [k, v] : d.args.kv) st.story.update[k] = v;
    st.story.updatePos = st.Pos();
}

// The key every @role, @scene, @prop and @chapter starts with; false (reported) when missing.
bool HasKey(ParseState& st, const DirectiveLine& d) {
    if (!d.args.words.empty() && IsIdent(d.args.words[0])) return true;
    st.Error("@" + d.word + " needs a key (letters, digits, _ or -) first");
    return false;
}

void ReadRole(ParseState& st, const DirectiveLine& d) {
    if (!HasKey(st, d)) return;
    auto& s = st.story;
    const std::string& key = d.args.words[0];
    int id = 0;
    // Without id= this stays 0, which AssignIds takes as the sign to derive one.
    IntArg(st, d, "id", id);
    // A duplicate is reported but still added. Lookups by key go on returning the first.
    if (s.Role(key)) st.Error("role \"" + key + "\" is defined twice");
    SourceRole r{st.Pos(), key, id, d.args.kv, {}};
    if (d.args.kv.count("emojis")) {
        std::string t = d.args.kv.at("emojis");
        // Turning commas into blanks lets SplitArgs do the splitting, so "smile,cry" and "smile
        // cry" give the same two names.
        std::replace(t.begin(), t.end(), ',', ' ');
        for (auto& e : SplitArgs(t)) r.emojis.push_back(e);
    }
    s.roles.push_back(r);
}

// @scene and @prop: a key, key=value attributes and bare flags.
void ReadThing(ParseState& st, const DirectiveLine& d, std::vector<SourceThing>& list) {
    if (!HasKey(st, d)) return;
    const std::string& key = d.args.words[0];
    int id = 0;
    IntArg(st, d, "id", id);
    if (FindKey(list, key)) st.Error(d.word + " \"" + key + "\" is defined twice");
    // The first bare word is the key, and those after it are kept as flags.
    list.push_back({st.Pos(), key, id, d.args.kv,
                    std::vector<std::string>(d.args.words.begin() + 1, d.args.words.end())});
}
void ReadScene(ParseState& st, const DirectiveLine& d) {
    ReadThing(st, d, st.story.scenes);
}
void ReadProp(ParseState& st, const DirectiveLine& d) {
    ReadThing(st, d, st.story.props);
}

// Opens a chapter; following items go into it until the next @chapter or the end of the file. A
// bad kind or a repeated key is reported, but the chapter is still opened, so its lines do not
// each raise an error of their own.
void ReadChapter(ParseState& st, const DirectiveLine& d) {
    if (!HasKey(st, d)) return;
    auto& s = st.story;
    if (s.Chapter(d.args.words[0])) st.Error("chapter \"" + d.args.words[0] + "\" is defined twice");
    SourceChapter c;
    c.pos = st.Pos();
    c.key = d.args.words[0];
    IntArg(st, d, "id", c.id);
    IntArg(st, d, "index", c.index);
    IntArg(st, d, "finish", c.finishtype);
    IntArg(st, d, "since", c.since);
    IntArg(st, d, "quick", c.quick);
    static const std::set<std::string> kinds = {"main", "branch", "chat", "death", "nice", "normal", "bad"};
    if (d.args.kv.count("kind")) {
        c.kind = Arg(d, "kind");
        if (!kinds.count(c.kind))
            st.Error("unknown chapter kind \"" + c.kind +
                     "\" (main, branch, chat, death, nice, normal, bad)");
    } else if (c.index == 0) {
        // A chapter with neither kind nor index has no place in the main line and becomes a
        // branch. With an index and no kind, the record keeps its default.
        c.kind = "branch";
    }
    c.title = Arg(d, "title");
    c.intro = Arg(d, "intro");
    c.cover = Arg(d, "cover");
    c.titleimg = Arg(d, "titleimg");
    c.lockdesc = Arg(d, "lockdesc");
    c.parent = Arg(d, "parent");
    c.returnTo = Arg(d, "return");
    c.role = Arg(d, "role");
    c.finishtitle = Arg(d, "ending");
    c.finishintro = Arg(d, "endtext");
    c.achKey = Arg(d, "ach");
    s.chapters.push_back(std::move(c));
    // Taken after push_back. The item and option pointers belong to the previous chapter and are
    // cleared, so an option cannot attach across the border.
    st.chapter = &s.chapters.back();
    st.lastItem = nullptr;
    st.lastOption = nullptr;
}

void ReadEndText(ParseState& st, const DirectiveLine& d) {
    if (!st.chapter) return st.Error("@endtext outside a chapter");
    // Each @endtext adds one line below what is there, including the text from endtext= on
    // @chapter: "A" followed by "@endtext B" gives A and B on two lines.
    st.chapter->finishintro += (st.chapter->finishintro.empty() ? "" : "\n") + d.restText;
}

// The words were split on blanks, so several blanks between them become one. A quoted word keeps
// its own.
std::string JoinWords(const std::vector<std::string>& words) {
    std::string t;
    for (size_t i = 0; i < words.size(); ++i) t += (i ? " " : "") + words[i];
    return t;
}

// How an item directive takes the bare words after its name.
void ItemFile(ParseState& st, const std::string& word, const std::vector<std::string>& words,
              SourceItem& item) {
    if (words.empty()) st.Error("@" + word + " needs a file name");
    // The words are joined again, so a file name with single blanks works without quotes.
    item.text = JoinWords(words);
}
void ItemScene(ParseState& st, const std::string&, const std::vector<std::string>& words, SourceItem& item) {
    if (words.empty()) st.Error("@panorama needs a scene key");
    // The entry is created even without a key, and it replaces a scene= argument, because words
    // are read after the arguments. The linter looks up the scene under this name.
    item.ext["scene"] = words.empty() ? "" : words[0];
}
void ItemTarget(ParseState& st, const std::string&, const std::vector<std::string>& words, SourceItem& item) {
    if (words.empty()) st.Error("@check needs the chapter it diverts to");
    // The branch check keeps its target beside its any, all and none arguments in ext, where the
    // linter reads all four.
    item.ext["target"] = words.empty() ? "" : words[0];
}
void ItemRename(ParseState& st, const std::string&, const std::vector<std::string>& words, SourceItem& item) {
    if (words.size() < 2) st.Error("@rename needs a role key and the new name");
    item.role = words.empty() ? "" : words[0];
    // Cuts the role key and the blank after it from the joined words: for "amy New Name" that is 4
    // characters, leaving "New Name".
    if (words.size() >= 2) item.text = JoinWords(words).substr(words[0].size() + 1);
}
void ItemRestore(ParseState& st, const std::string&, const std::vector<std::string>& words,
                 SourceItem& item) {
    if (words.empty()) st.Error("@restore needs a role key");
    item.role = words.empty() ? "" : words[0];
}
// Takes any number of words, even none, and is also what WordsOf falls back to.
void ItemText(ParseState&, const std::string&, const std::vector<std::string>& words, SourceItem& item) {
    item.text = JoinWords(words);
}

using ItemWordsFn = void (*)(ParseState&, const std::string& word, const std::vector<std::string>& words,
                             SourceItem& item);

// Every directive of the source. A story-level directive has `read`; an item directive makes
// an item of kind `item` inside the current chapter and hands its bare words to `words`.
// "@item N" makes an item of kind N and reads its words the way the directive of that kind
// does. Both the dispatch and the "unknown directive" check read this one table.
struct Directive {
    const char* word;                                 // name after "@"
    void (*read)(ParseState&, const DirectiveLine&);  // story-level directive; null for an item
    eConType item;                                    // item directive: kind of item it makes
    ItemWordsFn words;                                // item directive: takes the bare words
};
// Each word should appear once, since FindDirective takes the first match. Rows with read set
// leave item at its zero value and words null, so WordsOf passes over them. The row for "item" has
// neither function, which is how ReadItem recognises it.
const Directive DIRECTIVES[] = {
    {"novel", ReadNovel, {}, nullptr},
    {"contact", ReadContact, {}, nullptr},
    {"update", ReadUpdate, {}, nullptr},
    {"role", ReadRole, {}, nullptr},
    {"scene", ReadScene, {}, nullptr},
    {"prop", ReadProp, {}, nullptr},
    {"chapter", ReadChapter, {}, nullptr},
    {"endtext", ReadEndText, {}, nullptr},
    {"image", nullptr, eConType::Image2, ItemFile},
    {"video", nullptr, eConType::Video3, ItemFile},
    {"propimage", nullptr, eConType::PropImage10, ItemFile},
    {"splash", nullptr, eConType::ChapterSplash, ItemText},
    {"door", nullptr, eConType::Door, ItemText},
    {"run", nullptr, eConType::RunGame, ItemText},
    {"wood", nullptr, eConType::WoodGame, ItemText},
    {"phone", nullptr, eConType::Phone, ItemText},
    {"panorama", nullptr, eConType::Panorama, ItemScene},
    {"check", nullptr, eConType::BranchPoint100, ItemTarget},
    {"rename", nullptr, eConType::ChangeCharacter101, ItemRename},
    {"restore", nullptr, eConType::RecoverCharacter102, ItemRestore},
    {"item", nullptr, {}, nullptr},  // kind given as the first word
};

// The match is exact, including upper and lower case.
const Directive* FindDirective(std::string_view word) {
    for (const auto& d : DIRECTIVES)
        if (word == d.word) return &d;
    return nullptr;
}

// How the words of an item of kind `type` are read: as its directive reads them.
ItemWordsFn WordsOf(eConType type) {
    // The test for words comes first because rows without it carry a zero kind that means nothing.
    // A kind no directive makes is read as plain text.
    for (const auto& d : DIRECTIVES)
        if (d.words && d.item == type) return d.words;
    return ItemText;
}

// Makes one item from a directive line. The order of steps matters: check first, then create, then
// arguments, waiting attributes, the line's own attributes and finally the bare words, so a later
// step may replace what an earlier one set.
void ReadItem(ParseState& st, const DirectiveLine& d, const Directive& dir) {
    if (!st.chapter) return st.Error("@" + d.word + " outside a chapter (write @chapter first)");
    eConType type = dir.item;
    std::vector<std::string> words = d.args.words;
    ItemWordsFn takeWords = dir.words;
    // Only @item comes here; its first word is the kind. With no words at all ok stays false, so
    // the error below covers that case too.
    if (!takeWords) {
        bool ok = false;
        type = static_cast<eConType>(words.empty() ? 0 : ToInt(words[0], ok));
        if (!ok) return st.Error("@item needs the item type number first");
        // The number is removed so that the reader sees the words as the kind's own directive
        // would.
        words.erase(words.begin());
        takeWords = WordsOf(type);
    }
    // Comes after the checks, so a rejected @item leaves no half-filled item behind and keeps the
    // waiting attributes for the next one.
    SourceItem& item = NewItem(st, type);
    item.ext = d.args.kv;
    // Copied and cleared before use, so the waiting attributes reach exactly one item.
    auto pendingGroups = st.pending;
    st.pending.clear();
    st.pendingLine = 0;
    ApplyItemAttributes(st, item, pendingGroups);
    ApplyItemAttributes(st, item, d.groups);
    takeWords(st, d.word, words, item);
}

void ParseDirective(ParseState& st, DirectiveLine d) {
    const Directive* dir = FindDirective(d.word);
    if (!dir) return st.Error("unknown directive @" + d.word);
    // A story-level directive runs straight away and works outside a chapter, except @endtext,
    // which checks for itself.
    if (dir->read) return dir->read(st, d);
    ReadItem(st, d, *dir);
}

// [SECTION] Lines

void ParseLine(ParseState& st, const std::string& raw) {
    // Looked at before trimming, since the indent is what marks a reply.
    bool indented = !raw.empty() && (raw[0] == ' ' || raw[0] == '\t');
    std::string line(Eng::Trim(raw));
    // Blank and comment lines change nothing in the state, so they may stand between an option and
    // its replies or between waiting attributes and their item.
    if (line.empty() || line[0] == '#') return;
    std::vector<std::vector<std::string>> groups;
    std::string body;
    bool directive = line[0] == '@';
    if (directive) {
        // Directive arguments are key=value words; only item directives take [groups].
        body = TakeAttributes(line, groups);
        auto tokens = SplitArgs(body.substr(1));
        if (tokens.empty()) return st.Error("empty directive");
        // Skips "@" and the name but keeps the rest as written, with its inner blanks and quotes,
        // which the split words have lost. @endtext uses it.
        std::string rest(Eng::Trim(body.substr(1 + tokens[0].size())));
        // Any other directive closes the option, so indented lines after it are not replies.
        if (tokens[0] != "endtext") st.lastOption = nullptr;
        return ParseDirective(st, {tokens[0], ParseArgs(tokens, 1), rest, std::move(groups)});
    }
    body = TakeAttributes(line, groups);
    if (!st.chapter) return st.Error("text outside a chapter (write @chapter first)");
    // Replies: indented lines under an option.
    if (indented && st.lastOption) {
        // This comes before the option test, so an indented line starting with ">" under an option
        // is a reply as well; further options must start at the margin.
        SourceReply r;
        r.pos = st.Pos();
        std::string key, emoji, text;
        if (SplitSpeaker(body, key, emoji, text)) {
            r.role = key, r.emoji = emoji, r.text = text;
        } else {
            // The role stays empty for a reply without a speaker. A leading backslash keeps text
            // from being split: "\amy: hi" is the text "amy: hi".
            r.text = body.size() && body[0] == '\\' ? body.substr(1) : body;
        }
        for (const auto& g : groups) {
            if (g.empty()) continue;
            if (g[0] == "voice") {
                // As with items, "-" holds the place of a line without a voice.
                for (size_t i = 1; i < g.size(); ++i) r.voices.push_back(g[i] == "-" ? "" : g[i]);
            } else if (g[0][0] == '#') {
                r.label = g[0].substr(1);
            } else {
                st.Error("a reply line takes only [voice] and [#label], not [" + g[0] + "]");
            }
        }
        if (r.text.empty()) st.Error("empty reply line");
        st.lastOption->replies.push_back(r);
        return;
    }
    if (body.size() >= 1 && body[0] == '>') {
        // Relies on the order of the enum: kinds up to Dialogue1, and Answer200 by name, may carry
        // options. A null lastItem means the chapter has no item yet.
        if (!st.lastItem || (static_cast<int>(st.lastItem->type) > static_cast<int>(eConType::Dialogue1) &&
                             st.lastItem->type != eConType::Answer200))
            return st.Error("an option must follow a narration or dialogue line");
        SourceOption o;
        o.pos = st.Pos();
        std::string t(Eng::Trim(body.substr(1)));
        // The last arrow counts, so a title may contain one: "Go -> now -> ch2" has the title "Go
        // -> now" and the target ch2. Without an arrow the target stays empty and the story reads
        // on.
        auto arrow = t.rfind("->");
        if (arrow != std::string::npos) {
            o.target = Eng::Trim(t.substr(arrow + 2));
            t = Eng::Trim(t.substr(0, arrow));
            // Checks only the form of the key. The chapter may stand in a file that has not been
            // read yet, so whether it exists is left to a later check.
            if (!IsIdent(o.target)) st.Error("option target \"" + o.target + "\" is not a chapter key");
        }
        o.title = t;
        if (o.title.empty()) st.Error("option without a title");
        for (const auto& g : groups) {
            if (g.empty()) continue;
            bool ok = false;
            if (g[0][0] == '#') {
                o.label = g[0].substr(1);
            } else if (g[0] == "id" && g.size() > 1) {
                // Without [id N] the option's id is left for AssignIds to derive.
                o.id = ToInt(g[1], ok);
                if (!ok || o.id <= 0) st.Error("[id] needs a positive whole number");
            } else {
                st.Error("an option takes only [#label] and [id N], not [" + g[0] + "]");
            }
        }
        st.lastItem->options.push_back(o);
        // Taken after push_back, because growing the vector may move the options. The replies that
        // follow go through this pointer.
        st.lastOption = &st.lastItem->options.back();
        return;
    }
    if (body.empty()) {
        // Attributes alone: they go with the next item.
        for (auto& g : groups) st.pending.push_back(g);
        // Keeps the first of several such lines, which is the place ParseText reports if no item
        // follows.
        if (!st.pendingLine) st.pendingLine = st.line;
        return;
    }
    std::string key, emoji, text;
    SourceItem* item;
    if (SplitSpeaker(body, key, emoji, text)) {
        item = &NewItem(st, eConType::Dialogue1);
        item->role = key;
        item->emoji = emoji;
        item->text = text;
    } else {
        item = &NewItem(st, eConType::Aside0);
        // The leading backslash is dropped here, so text may begin with a character that otherwise
        // has a meaning: "\> text" is narration, not an option.
        item->text = body[0] == '\\' ? body.substr(1) : body;
    }
    // Waiting attributes go first and the line's own second, so the line wins when both set the
    // same value.
    auto pendingGroups = st.pending;
    st.pending.clear();
    st.pendingLine = 0;
    ApplyItemAttributes(st, *item, pendingGroups);
    ApplyItemAttributes(st, *item, groups);
}

}  // namespace

// [SECTION] Files, ids and releases

void StoryParser::ParseText(StorySource& story, const std::string& file, std::string_view text,
                            std::vector<Diagnostic>& diags) {
    // The pointers start out null, so text before the first @chapter of a file is an error even if
    // an earlier file left a chapter open.
    ParseState st{story, diags, file};
    // Continue the chapter of an earlier file? No: every file starts outside a chapter.
    size_t start = 0;
    // The "<=" lets a last line without a newline through and ends after it, since start then lies
    // one past the size. An empty text counts as a single blank line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        ++st.line;
        ParseLine(st, std::string(text.substr(start, end - start)));
        if (st.chapter) st.chapter = &story.chapters.back();  // the vector may have moved
        start = end + 1;
    }
    if (!st.pending.empty()) {
        // The position goes back to the line with the attributes, as the end of the file would not
        // help the writer find them.
        st.line = st.pendingLine;
        st.Error("attributes at the end of the file belong to no item");
    }
    // Recorded in reading order; the linter pins findings about the story as a whole to the first
    // entry.
    story.files.push_back(file);
}

// Reads all .qel files below root into one story and assigns ids at the end. Problems go to diags
// and the story is returned even when incomplete, so callers must look at diags to learn whether
// it worked.
StorySource StoryParser::ParseFolder(const std::filesystem::path& root, std::vector<Diagnostic>& diags) {
    StorySource story;
    story.root = root.string();
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) {
        diags.push_back({Diagnostic::Level::Error, {root.string(), 0}, "not a story folder"});
        return story;
    }
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (it->is_regular_file() && it->path().extension() == ".qel") files.push_back(it->path());
    }
    // Directory order is not specified, so sorting is what gives the same chapter order on each
    // machine and run.
    std::sort(files.begin(), files.end());
    if (files.empty()) diags.push_back({Diagnostic::Level::Error, {root.string(), 0}, "no .qel story files"});
    for (const auto& f : files) {
        auto text = Eng::ReadFile(f);
        // Written relative to root with forward slashes, so positions in messages read the same on
        // all platforms.
        std::string rel = std::filesystem::relative(f, root).generic_string();
        if (!text) {
            diags.push_back({Diagnostic::Level::Error, {rel, 0}, "cannot read: " + text.error()});
            // One unreadable file does not stop the rest, so a single run reports as much as
            // possible.
            continue;
        }
        ParseText(story, rel, text.value(), diags);
    }
    // Has to wait for the last file, since two files may claim the same id.
    AssignIds(story, diags);
    return story;
}

// 32-bit FNV-1a hash folded into 100000000 to 999999999, so the result is positive and fits an
// int. An empty key leaves the start value: 2166136261 % 900000000 is 366136261, which gives
// 466136261. Any change here renumbers all derived ids.
int StoryParser::DeriveId(std::string_view key) {
    uint32_t h = 2166136261u;
    // Read as unsigned char, so non-ASCII keys give the same hash whether char is signed or not.
    for (unsigned char c : key) {
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<int>(100000000u + h % 900000000u);
}

// Fills in the missing labels and ids and reports clashes. Ids given in the source are kept. It
// must see the text as first written, before ApplyRelease replaces any, because labels are built
// from it.
void StoryParser::AssignIds(StorySource& story, std::vector<Diagnostic>& diags) {
    auto err = [&](const SourcePos& p, const std::string& t) {
        diags.push_back({Diagnostic::Level::Error, p, t});
    };
    // One id space per kind; a collision names both places.
    struct Space {
        std::map<int, SourcePos> used;
        const char* what;
    };
    Space chapters{{}, "chapter"}, items{{}, "item"}, options{{}, "option"}, roles{{}, "role"},
        scenes{{}, "scene"}, props{{}, "prop"};
    auto claim = [&](Space& sp, int id, const SourcePos& pos) {
        // emplace does not replace the first holder, so a third claim on the same id is also
        // reported against the first place.
        auto [it, fresh] = sp.used.emplace(id, pos);
        if (!fresh)
            err(pos, std::string(sp.what) + " id " + std::to_string(id) + " is already used at " +
                         it->second.Text() + "; give one of them another [#label] or an explicit id");
    };
    for (auto& r : story.roles) {
        // The kind is part of the hashed text, so a role and a scene with the same key normally
        // get different numbers.
        if (!r.id) r.id = DeriveId("role:" + r.key);
        claim(roles, r.id, r.pos);
    }
    for (auto& s : story.scenes) {
        if (!s.id) s.id = DeriveId("scene:" + s.key);
        claim(scenes, s.id, s.pos);
    }
    for (auto& p : story.props) {
        if (!p.id) p.id = DeriveId("prop:" + p.key);
        claim(props, p.id, p.pos);
    }
    for (auto& c : story.chapters) {
        if (!c.id) c.id = DeriveId("chapter:" + c.key);
        claim(chapters, c.id, c.pos);
        // Unlabelled lines take their own text as label (with a count for repeats), so
        // inserting or editing one line never changes another line's id.
        std::map<std::string, int> seen, optSeen;
        // Holds only labels written by hand; automatic ones are kept apart by their count instead.
        std::set<std::string> labels;
        // The first use returns the text unchanged and the second adds "~2". Among identical lines
        // the number therefore depends on their order.
        auto autoLabel = [&](const std::string& base) {
            int n = ++seen[base];
            return n == 1 ? base : base + "~" + std::to_string(n);
        };
        for (auto& it : c.items) {
            if (it.label.empty()) {
                std::string base =
                    "t" + std::to_string(static_cast<int>(it.type)) + ":" + it.role + ":" + it.text;
                // The arguments are included so that items with the same text but different
                // settings get different labels. Editing an argument of an unlabelled item thus
                // changes its id.
                for (auto& [k, v] : it.ext) base += " " + k + "=" + v;
                it.label = autoLabel(base);
            } else if (!labels.insert(it.label).second) {
                err(it.pos, "label #" + it.label + " is used twice in chapter " + c.key);
            }
            // Built from the chapter key and the label, so renaming a chapter changes the derived
            // ids of its items even when they carry labels.
            if (!it.explicitId) it.id = DeriveId(c.key + "/" + it.label);
            claim(items, it.id, it.pos);
            for (auto& o : it.options) {
                std::string olabel = o.label;
                if (olabel.empty()) {
                    // The option's own text, not the question's: rewording the question keeps
                    // the recorded choices.
                    int n = ++optSeen[o.title];
                    // The count covers the whole chapter: a second option titled "Yes" becomes
                    // "opt:Yes~2" even under another item.
                    olabel = "opt:" + o.title + (n > 1 ? "~" + std::to_string(n) : "");
                }
                // In chapter ch1 an automatic label hashes "ch1/opt:opt:Yes" and a written one
                // "ch1/opt:go". Both forms must stay as they are or the ids change.
                if (!o.id) o.id = DeriveId(c.key + "/opt:" + olabel);
                // Stored back so that the label lookups for branch checks have a name for each
                // option.
                if (o.label.empty()) o.label = olabel;
                claim(options, o.id, o.pos);
                // Starts afresh for each option. The automatic label below begins with the
                // option's label, so the same reply under two options stays distinct.
                std::map<std::string, int> repSeen;
                for (auto& r : o.replies) {
                    if (r.label.empty()) {
                        int n = ++repSeen[r.role + ":" + r.text];
                        r.label =
                            olabel + "/r:" + r.role + ":" + r.text + (n > 1 ? "~" + std::to_string(n) : "");
                    }
                    // Replies share the form and the id space of items, so a reply labelled like
                    // an item of the same chapter is caught by claim.
                    r.id = DeriveId(c.key + "/" + r.label);
                    claim(items, r.id, r.pos);
                }
            }
        }
    }
}

// Removes chapters and items newer than the release and puts in changed texts. It works in place
// and cannot be undone, so another release needs a freshly parsed story or a copy. Ids stay as
// they are, so a reworded line keeps its own.
void StoryParser::ApplyRelease(StorySource& story, int release) {
    std::erase_if(story.chapters, [&](const SourceChapter& c) { return c.since > release; });
    for (auto& c : story.chapters) {
        std::erase_if(c.items, [&](const SourceItem& i) { return i.since > release; });
        // Texts meant for a later release are passed over, and an item with no fitting entry keeps
        // its first text.
        for (auto& i : c.items)
            for (auto& [r, text] : i.changedText)
                if (r <= release) i.text = text;
    }
}

}  // namespace Qel::Story
