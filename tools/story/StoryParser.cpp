// The story source reader: line classification (directives, options, replies, dialogue,
// narration, trailing [attribute] groups), then id assignment and release filtering.
#include "tools/story/StoryParser.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "engine/io/Files.h"

namespace Qel::Story {

std::string Diagnostic::Format() const {
    const char* tag = level == Level::Error          ? "error"
                      : level == Level::MissingMedia ? "error (missing media)"
                      : level == Level::Warning      ? "warning"
                                                     : "note";
    return pos.Text() + ": " + tag + ": " + text;
}

int SourceChapter::Stype() const {
    if (kind == "branch") return 1;
    if (kind == "chat") return 3;
    if (kind == "death") return 4;
    if (kind == "nice") return 9;
    if (kind == "normal") return 10;
    if (kind == "bad") return 11;
    return 0;
}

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

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return std::string(s.substr(b, e - b));
}

bool IsIdent(std::string_view s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

// Splits on blanks, keeping "quoted text" (quotes removed) as one token; key="a b" works.
std::vector<std::string> SplitArgs(std::string_view s) {
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false, any = false;
    for (char c : s) {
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

Args ParseArgs(const std::vector<std::string>& tokens, size_t from) {
    Args a;
    for (size_t i = from; i < tokens.size(); ++i) {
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
    for (;;) {
        std::string t = Trim(body);
        if (t.empty() || t.back() != ']' || (t.size() >= 2 && t[t.size() - 2] == '\\')) {
            body = t;
            break;
        }
        auto open = t.rfind('[');
        if (open == std::string::npos) {
            body = t;
            break;
        }
        groups.insert(groups.begin(), SplitArgs(t.substr(open + 1, t.size() - open - 2)));
        body = t.substr(0, open);
    }
    // Unescape \[ and \] in the text.
    std::string out;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\\' && i + 1 < body.size() && (body[i + 1] == '[' || body[i + 1] == ']')) continue;
        out += body[i];
    }
    return out;
}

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

// Item types a directive names.
const std::map<std::string, int>& ItemDirectives() {
    static const std::map<std::string, int> m = {
        {"image", 2},    {"video", 3},     {"propimage", 10}, {"splash", 5},    {"door", 30},
        {"run", 31},     {"wood", 34},     {"phone", 35},     {"panorama", 36}, {"check", 100},
        {"rename", 101}, {"restore", 102}, {"item", -1},
    };
    return m;
}

struct ParseState {
    StorySource& story;
    std::vector<Diagnostic>& diags;
    std::string file;
    int line = 0;
    SourceChapter* chapter = nullptr;
    SourceItem* lastItem = nullptr;                 // item options attach to
    SourceOption* lastOption = nullptr;             // option replies attach to
    std::vector<std::vector<std::string>> pending;  // attribute-only line, for the next item
    int pendingLine = 0;                            // where that line is
    SourcePos Pos() const { return {file, line}; }
    void Error(const std::string& text) { diags.push_back({Diagnostic::Level::Error, Pos(), text}); }
};

void ApplyItemAttributes(ParseState& st, SourceItem& item,
                         const std::vector<std::vector<std::string>>& groups) {
    for (const auto& g : groups) {
        if (g.empty()) continue;
        const std::string& name = g[0];
        std::vector<std::string> rest(g.begin() + 1, g.end());
        Args a = ParseArgs(g, 1);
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
            item.explicitId = true;
        } else if (name == "bg") {
            if (!need(1)) continue;
            item.bg = a.words.empty() ? "" : a.words[0];
            item.bgArgs = a.kv;
            item.hasBg = true;
        } else if (name == "music") {
            if (need(1)) item.music = rest[0];
        } else if (name == "voice") {
            for (auto& v : rest) item.voices.push_back(v == "-" ? "" : v);
        } else if (name == "sound") {
            for (auto& v : rest) item.sounds.push_back(v);
        } else if (name == "sky") {
            if (need(1)) item.sky = rest[0], item.hasSky = true;
        } else if (name == "over") {
            if (need(1)) item.over = rest[0];
            if (rest.size() > 1) item.overto = rest[1];
        } else if (name == "addon") {
            for (auto& v : rest) item.addons.push_back(v);
        } else if (name == "stage" || name == "off") {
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
            int r = ToInt(rest[0], ok);
            if (!ok || r < 1) {
                st.Error("[changed] needs a release number and the new text");
                continue;
            }
            std::string text;
            for (size_t i = 1; i < rest.size(); ++i) text += (i > 1 ? " " : "") + rest[i];
            item.changedText[r] = text;
        } else {
            st.Error("unknown attribute [" + name + "]");
        }
    }
}

SourceItem& NewItem(ParseState& st, int type) {
    SourceItem item;
    item.pos = st.Pos();
    item.type = type;
    st.chapter->items.push_back(std::move(item));
    st.lastItem = &st.chapter->items.back();
    st.lastOption = nullptr;
    return *st.lastItem;
}

// "key(emoji): text" -> true with the parts.
bool SplitSpeaker(const std::string& body, std::string& key, std::string& emoji, std::string& text) {
    auto colon = body.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string head = body.substr(0, colon);
    auto p = head.find('(');
    if (p != std::string::npos) {
        if (head.back() != ')') return false;
        emoji = head.substr(p + 1, head.size() - p - 2);
        head = head.substr(0, p);
    }
    if (!IsIdent(head)) return false;
    key = head;
    text = Trim(body.substr(colon + 1));
    return true;
}

void ParseDirective(ParseState& st, const std::string& word, const std::vector<std::string>& tokens,
                    const std::string& restText, const std::vector<std::vector<std::string>>& groups) {
    Args a = ParseArgs(tokens, 1);
    auto& s = st.story;
    auto intAttr = [&](const std::string& k, int& out) {
        auto it = a.kv.find(k);
        if (it == a.kv.end()) return;
        bool ok = false;
        out = ToInt(it->second, ok);
        if (!ok) st.Error(k + "= needs a whole number, got \"" + it->second + "\"");
    };
    if (word == "novel") {
        intAttr("id", s.novelid);
        intAttr("line", s.lineid);
        if (a.kv.count("title")) s.title = a.kv["title"];
        if (a.kv.count("intro")) s.intro = a.kv["intro"];
        if (a.kv.count("lead")) s.lead = a.kv["lead"];
        if (a.kv.count("pause")) s.pauseintro = a.kv["pause"];
        if (a.kv.count("suffix")) s.spineSuffix = a.kv["suffix"];
        if (a.kv.count("platform")) s.platformLetter = a.kv["platform"];
        return;
    }
    if (word == "contact" || word == "update") {
        auto& m = word == "contact" ? s.contact : s.update;
        for (auto& [k, v] : a.kv) m[k] = v;
        (word == "contact" ? s.contactPos : s.updatePos) = st.Pos();
        return;
    }
    if (word == "role" || word == "scene" || word == "prop") {
        if (a.words.empty() || !IsIdent(a.words[0])) {
            st.Error("@" + word + " needs a key (letters, digits, _ or -) first");
            return;
        }
        int id = 0;
        intAttr("id", id);
        if (word == "role") {
            if (s.Role(a.words[0])) st.Error("role \"" + a.words[0] + "\" is defined twice");
            SourceRole r{st.Pos(), a.words[0], id, a.kv, {}};
            if (a.kv.count("emojis")) {
                for (auto& e : SplitArgs([&] {
                         std::string t = a.kv["emojis"];
                         std::replace(t.begin(), t.end(), ',', ' ');
                         return t;
                     }()))
                    r.emojis.push_back(e);
            }
            s.roles.push_back(r);
        } else {
            auto& list = word == "scene" ? s.scenes : s.props;
            if (FindKey(list, a.words[0])) st.Error(word + " \"" + a.words[0] + "\" is defined twice");
            list.push_back({st.Pos(), a.words[0], id, a.kv,
                            std::vector<std::string>(a.words.begin() + 1, a.words.end())});
        }
        return;
    }
    if (word == "chapter") {
        if (a.words.empty() || !IsIdent(a.words[0])) {
            st.Error("@chapter needs a key (letters, digits, _ or -) first");
            return;
        }
        if (s.Chapter(a.words[0])) st.Error("chapter \"" + a.words[0] + "\" is defined twice");
        SourceChapter c;
        c.pos = st.Pos();
        c.key = a.words[0];
        intAttr("id", c.id);
        intAttr("index", c.index);
        intAttr("finish", c.finishtype);
        intAttr("since", c.since);
        intAttr("quick", c.quick);
        static const std::set<std::string> kinds = {"main", "branch", "chat", "death",
                                                    "nice", "normal", "bad"};
        if (a.kv.count("kind")) {
            c.kind = a.kv["kind"];
            if (!kinds.count(c.kind))
                st.Error("unknown chapter kind \"" + c.kind +
                         "\" (main, branch, chat, death, nice, normal, bad)");
        } else if (c.index == 0) {
            c.kind = "branch";
        }
        c.title = a.kv["title"];
        c.intro = a.kv["intro"];
        c.cover = a.kv["cover"];
        c.titleimg = a.kv["titleimg"];
        c.lockdesc = a.kv["lockdesc"];
        c.parent = a.kv["parent"];
        c.returnTo = a.kv["return"];
        c.role = a.kv["role"];
        c.finishtitle = a.kv["ending"];
        c.finishintro = a.kv["endtext"];
        c.achKey = a.kv["ach"];
        s.chapters.push_back(std::move(c));
        st.chapter = &s.chapters.back();
        st.lastItem = nullptr;
        st.lastOption = nullptr;
        return;
    }
    if (word == "endtext") {
        if (!st.chapter) return st.Error("@endtext outside a chapter");
        st.chapter->finishintro += (st.chapter->finishintro.empty() ? "" : "\n") + restText;
        return;
    }
    auto dir = ItemDirectives().find(word);
    if (dir == ItemDirectives().end()) return st.Error("unknown directive @" + word);
    if (!st.chapter) return st.Error("@" + word + " outside a chapter (write @chapter first)");
    int type = dir->second;
    std::vector<std::string> words = a.words;
    if (type == -1) {
        bool ok = false;
        type = words.empty() ? 0 : ToInt(words[0], ok);
        if (!ok) return st.Error("@item needs the item type number first");
        words.erase(words.begin());
    }
    SourceItem& item = NewItem(st, type);
    item.ext = a.kv;
    auto pendingGroups = st.pending;
    st.pending.clear();
    st.pendingLine = 0;
    ApplyItemAttributes(st, item, pendingGroups);
    ApplyItemAttributes(st, item, groups);
    auto joinWords = [&] {
        std::string t;
        for (size_t i = 0; i < words.size(); ++i) t += (i ? " " : "") + words[i];
        return t;
    };
    switch (type) {
        case 2:
        case 3:
        case 10:
            if (words.empty()) st.Error("@" + word + " needs a file name");
            item.text = joinWords();
            break;
        case 36:
            if (words.empty()) st.Error("@panorama needs a scene key");
            item.ext["scene"] = words.empty() ? "" : words[0];
            break;
        case 100:
            if (words.empty()) st.Error("@check needs the chapter it diverts to");
            item.ext["target"] = words.empty() ? "" : words[0];
            break;
        case 101:
            if (words.size() < 2) st.Error("@rename needs a role key and the new name");
            item.role = words.empty() ? "" : words[0];
            if (words.size() >= 2) item.text = joinWords().substr(words[0].size() + 1);
            break;
        case 102:
            if (words.empty()) st.Error("@restore needs a role key");
            item.role = words.empty() ? "" : words[0];
            break;
        default:
            item.text = joinWords();
    }
}

void ParseLine(ParseState& st, const std::string& raw) {
    bool indented = !raw.empty() && (raw[0] == ' ' || raw[0] == '\t');
    std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') return;
    std::vector<std::vector<std::string>> groups;
    std::string body;
    bool directive = line[0] == '@';
    if (directive) {
        // Directive arguments are key=value words; only item directives take [groups].
        body = TakeAttributes(line, groups);
        auto tokens = SplitArgs(body.substr(1));
        if (tokens.empty()) return st.Error("empty directive");
        std::string rest = Trim(body.substr(1 + tokens[0].size()));
        if (tokens[0] != "endtext") st.lastOption = nullptr;
        return ParseDirective(st, tokens[0], tokens, rest, groups);
    }
    body = TakeAttributes(line, groups);
    if (!st.chapter) return st.Error("text outside a chapter (write @chapter first)");
    // Replies: indented lines under an option.
    if (indented && st.lastOption) {
        SourceReply r;
        r.pos = st.Pos();
        std::string key, emoji, text;
        if (SplitSpeaker(body, key, emoji, text)) {
            r.role = key, r.emoji = emoji, r.text = text;
        } else {
            r.text = body.size() && body[0] == '\\' ? body.substr(1) : body;
        }
        for (const auto& g : groups) {
            if (g.empty()) continue;
            if (g[0] == "voice") {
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
        if (!st.lastItem || (st.lastItem->type > 1 && st.lastItem->type != 200))
            return st.Error("an option must follow a narration or dialogue line");
        SourceOption o;
        o.pos = st.Pos();
        std::string t = Trim(body.substr(1));
        auto arrow = t.rfind("->");
        if (arrow != std::string::npos) {
            o.target = Trim(t.substr(arrow + 2));
            t = Trim(t.substr(0, arrow));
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
                o.id = ToInt(g[1], ok);
                if (!ok || o.id <= 0) st.Error("[id] needs a positive whole number");
            } else {
                st.Error("an option takes only [#label] and [id N], not [" + g[0] + "]");
            }
        }
        st.lastItem->options.push_back(o);
        st.lastOption = &st.lastItem->options.back();
        return;
    }
    if (body.empty()) {
        // Attributes alone: they go with the next item.
        for (auto& g : groups) st.pending.push_back(g);
        if (!st.pendingLine) st.pendingLine = st.line;
        return;
    }
    std::string key, emoji, text;
    SourceItem* item;
    if (SplitSpeaker(body, key, emoji, text)) {
        item = &NewItem(st, 1);
        item->role = key;
        item->emoji = emoji;
        item->text = text;
    } else {
        item = &NewItem(st, 0);
        item->text = body[0] == '\\' ? body.substr(1) : body;
    }
    auto pendingGroups = st.pending;
    st.pending.clear();
    st.pendingLine = 0;
    ApplyItemAttributes(st, *item, pendingGroups);
    ApplyItemAttributes(st, *item, groups);
}

}  // namespace

void StoryParser::ParseText(StorySource& story, const std::string& file, std::string_view text,
                            std::vector<Diagnostic>& diags) {
    ParseState st{story, diags, file};
    // Continue the chapter of an earlier file? No: every file starts outside a chapter.
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        ++st.line;
        ParseLine(st, std::string(text.substr(start, end - start)));
        if (st.chapter) st.chapter = &story.chapters.back();  // the vector may have moved
        start = end + 1;
    }
    if (!st.pending.empty()) {
        st.line = st.pendingLine;
        st.Error("attributes at the end of the file belong to no item");
    }
    story.files.push_back(file);
}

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
    std::sort(files.begin(), files.end());
    if (files.empty()) diags.push_back({Diagnostic::Level::Error, {root.string(), 0}, "no .qel story files"});
    for (const auto& f : files) {
        auto text = Eng::ReadFile(f);
        std::string rel = std::filesystem::relative(f, root).generic_string();
        if (!text) {
            diags.push_back({Diagnostic::Level::Error, {rel, 0}, "cannot read: " + text.error()});
            continue;
        }
        ParseText(story, rel, text.value(), diags);
    }
    AssignIds(story, diags);
    return story;
}

int StoryParser::DeriveId(std::string_view key) {
    uint32_t h = 2166136261u;
    for (unsigned char c : key) {
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<int>(100000000u + h % 900000000u);
}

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
        auto [it, fresh] = sp.used.emplace(id, pos);
        if (!fresh)
            err(pos, std::string(sp.what) + " id " + std::to_string(id) + " is already used at " +
                         it->second.Text() + "; give one of them another [#label] or an explicit id");
    };
    for (auto& r : story.roles) {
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
        std::set<std::string> labels;
        auto autoLabel = [&](const std::string& base) {
            int n = ++seen[base];
            return n == 1 ? base : base + "~" + std::to_string(n);
        };
        for (auto& it : c.items) {
            if (it.label.empty()) {
                std::string base = "t" + std::to_string(it.type) + ":" + it.role + ":" + it.text;
                for (auto& [k, v] : it.ext) base += " " + k + "=" + v;
                it.label = autoLabel(base);
            } else if (!labels.insert(it.label).second) {
                err(it.pos, "label #" + it.label + " is used twice in chapter " + c.key);
            }
            if (!it.explicitId) it.id = DeriveId(c.key + "/" + it.label);
            claim(items, it.id, it.pos);
            for (auto& o : it.options) {
                std::string olabel = o.label;
                if (olabel.empty()) {
                    // The option's own text, not the question's: rewording the question keeps
                    // the recorded choices.
                    int n = ++optSeen[o.title];
                    olabel = "opt:" + o.title + (n > 1 ? "~" + std::to_string(n) : "");
                }
                if (!o.id) o.id = DeriveId(c.key + "/opt:" + olabel);
                if (o.label.empty()) o.label = olabel;
                claim(options, o.id, o.pos);
                std::map<std::string, int> repSeen;
                for (auto& r : o.replies) {
                    if (r.label.empty()) {
                        int n = ++repSeen[r.role + ":" + r.text];
                        r.label =
                            olabel + "/r:" + r.role + ":" + r.text + (n > 1 ? "~" + std::to_string(n) : "");
                    }
                    r.id = DeriveId(c.key + "/" + r.label);
                    claim(items, r.id, r.pos);
                }
            }
        }
    }
}

void StoryParser::ApplyRelease(StorySource& story, int release) {
    std::erase_if(story.chapters, [&](const SourceChapter& c) { return c.since > release; });
    for (auto& c : story.chapters) {
        std::erase_if(c.items, [&](const SourceItem& i) { return i.since > release; });
        for (auto& i : c.items)
            for (auto& [r, text] : i.changedText)
                if (r <= release) i.text = text;
    }
}

}  // namespace Qel::Story
