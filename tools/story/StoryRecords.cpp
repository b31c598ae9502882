// The record builder of the story compiler: items, replies, props, scenes, roles and
// chapters, then the story rules the server checks saves and choices against.
#include "tools/story/StoryRecords.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "src/data/JStartRead.h"

#include "tools/story/StoryLists.h"
#include "tools/story/StoryNames.h"

namespace Qel::Story {
using Json = nlohmann::ordered_json;
using namespace Names;

namespace {

// [SECTION] Items, props and scenes

int RoleId(const StorySource& s, const std::string& key) {
    // A key that finds no role gives 0 instead of an error, so callers store the result without a
    // null check and 0 in a record means "no such role".
    auto* r = s.Role(key);
    return r ? r->id : 0;
}

// Each call makes a new object. MakeItem depends on that: it may throw one away and put the
// speaker's object in its place.
std::shared_ptr<JRoleDataInfo> StageInfo(const StorySource& s, const std::string& key,
                                         const std::string& emoji) {
    auto info = std::make_shared<JRoleDataInfo>();
    info->roleid = RoleId(s, key);
    info->emoji = StoryCompiler::EmojiName(emoji);
    return info;
}

// Writes just the fields whose key is present, so a portrait that names only "focus" leaves the
// record's other defaults alone. A key that is present but holds no number stores 0, since strtof
// and atoi return 0 for such text.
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

// Builds the full record of one item. The parts an item may lack (roledata, extinfo, effect,
// bginfo, skyinfo) are created only when the source has something for them and are otherwise not
// set. CompileItems puts the returned pointer into the chapter's item list and, for an item with
// options, into the structure record too, so a later change to the record shows in both.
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
    // Other item types keep the record's default roleid, even if the source item carries a role.
    if (it.type == eConType::Dialogue1 || it.type == eConType::ChangeCharacter101 ||
        it.type == eConType::RecoverCharacter102 || it.type == eConType::Answer200)
        con->roleid = RoleId(s, it.role);
    // A dialogue gets role data even with an empty stage. Other types get it only for their stage
    // list, and then `say` stays null, which the checks below test before using it.
    if (it.type == eConType::Dialogue1 || !it.stage.empty()) {
        auto rd = std::make_shared<JRoledata>();
        if (it.type == eConType::Dialogue1) {
            rd->say = StageInfo(s, it.role, it.emoji);
            ApplyPortrait(*rd->say, it.portrait);
        }
        for (auto& st : it.stage) {
            auto info = StageInfo(s, st.key, st.emoji);
            if (st.off) info->typeid_ = -1;
            // When the speaker is also on stage, the list must hold the same object as `say`, so
            // the portrait and emoji of the spoken line apply there too. The entry built from the
            // stage mark is dropped.
            if (rd->say && info->roleid == rd->say->roleid) info = rd->say;
            rd->to.push_back(info);
        }
        // A speaker missing from a stage list that has entries is put in front: speaker A with
        // stage B, C gives A, B, C, while stage B, A, C keeps its order. An empty list stays empty
        // and the speaker is then found only in `say`.
        if (rd->say && !rd->to.empty() && std::find_if(rd->to.begin(), rd->to.end(), [&](auto& x) {
                                              return x->roleid == rd->say->roleid;
                                          }) == rd->to.end())
            rd->to.insert(rd->to.begin(), rd->say);
        con->roledata = rd;
    }
    // Any type that reads it.ext below must be named here, or its fields would never be written.
    // WoodGame has no block of its own and gets a record with just the phone and stop flags.
    bool needExt = it.call || it.stopSounds || it.type == eConType::Door || it.type == eConType::RunGame ||
                   it.type == eConType::WoodGame || it.type == eConType::Panorama;
    if (needExt) {
        auto ext = std::make_shared<JContExtInfo>();
        ext->phonetype = it.call ? 1 : 0;
        ext->stop = it.stopSounds ? 1 : 0;
        if (it.type == eConType::Door) {
            // The type is lowered before the lookup, so its case in the source doesn't matter. No
            // type means a normal door, and a missing style becomes 0.
            std::string t = Lower(Get(it.ext, "type"));
            ext->doortype = t.empty() ? eDoorType::Normal : static_cast<eDoorType>(Lookup(DOOR, t, ok));
            ext->doorstyle = std::atoi(Get(it.ext, "style").c_str());
        }
        if (it.type == eConType::RunGame) {
            // Without a level the game is easy. Missing numbers become 0, because atoi and strtof
            // give 0 for empty text.
            std::string l = Lower(Get(it.ext, "level"));
            ext->gamelevel =
                l.empty() ? eRunGameLevel::Easy : static_cast<eRunGameLevel>(Lookup(LEVEL, l, ok));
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
    // The condition looks at `over` and `addons`, so an `overto` by itself creates no effect
    // record.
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
            // Chapter 0 means the option leads nowhere else: it has no target, or the target names
            // no known chapter. CompileItems resolves the target the same way for the rules, and
            // the two must stay in step so that the record and the rules name the same chapter.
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
        // An id written in the source wins over the number from BackgroundIds: with id 7 the
        // record says 7 even if the picture was numbered 2. A picture that has no number, such as
        // a marker, gets 0.
        bg->bgid = id.empty() ? (bgIds.count(it.bg) ? bgIds.at(it.bg) : 0) : std::atoi(id.c_str());
        // The two enum fields are set only when their text is present and otherwise keep their
        // defaults. The numbers around them are written every time, so a missing one becomes 0,
        // unlike in ApplyPortrait.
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
    // A reply without a role gets no role data and keeps the default roleid.
    if (!r.role.empty()) {
        con->roleid = RoleId(s, r.role);
        con->roledata = std::make_shared<JRoledata>();
        con->roledata->say = StageInfo(s, r.role, r.emoji);
    }
    return con;
}

// Gives 0 for a key that finds no prop. The "tofile" case in MakeProp builds on this.
int PropId(const StorySource& s, const std::string& key) {
    auto* p = s.Prop(key);
    return p ? p->id : 0;
}

// Spreads one flat attribute map over two records: the prop itself and, if needed, its extdata.
// Similar keys go to different places, so "toprop" fills the prop's toproid and "ext.toprop" the
// one in extdata.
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
    // An unknown name stays in the list as 0, so the result has one entry for each name split from
    // the source. OptionIds below differs and drops unknown names.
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
    // Every attribute read into `e` below must be listed here. If one were left out, a prop with
    // that attribute alone would get no extdata and the value would be lost.
    static const std::set<std::string> extKeys = {
        "tip",        "chapter",        "topos",        "ext.toprop",   "needprop",    "pass",
        "passtip",    "passundel",      "totool",       "tofile",       "tofileundel", "finishleave",
        "pics",       "finishshowread", "mergefailtip", "showtip",      "toscene",     "video",
        "mergeundel", "mergeundels",    "finishadd",    "finishremove", "clicks",      "showplay"};
    bool anyExt = false;
    // The presence of the key counts, not its value, so an attribute set to empty text still
    // creates the extdata.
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
        // There are three results: 0 without the attribute, the prop's id if the value names a
        // prop, and 1 for any other text. The attribute can therefore serve as a plain switch as
        // well as a link.
        e->toFileProid =
            Get(a, "tofile").empty() ? 0 : (PropId(s, Get(a, "tofile")) ? PropId(s, Get(a, "tofile")) : 1);
        e->toFileUnDel = std::atoi(Get(a, "tofileundel").c_str());
        e->finishLeave = std::atoi(Get(a, "finishleave").c_str());
        for (auto& ps : SplitList(Get(a, "pics"))) {
            // An entry "a.png:b.mp3" gives the picture a.png with the sound b.mp3, and "a.png"
            // alone gives an empty sound. Parts after the second are ignored.
            auto parts = SplitList(ps, ':');
            auto pic = std::make_shared<JPanoramaPropPicSound>();
            pic->img = parts.size() > 0 ? parts[0] : "";
            pic->sound = parts.size() > 1 ? parts[1] : "";
            e->picsounds.push_back(pic);
        }
        e->finishShowRead = std::atoi(Get(a, "finishshowread").c_str());
        e->mergeFailTip = Get(a, "mergefailtip");
        e->isShowTip = std::atoi(Get(a, "showtip").c_str());
        // This is the scene named by "toscene", while r->sceneid above holds the one named by
        // "scene".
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

// Turns option labels into option ids for the branch checks. A label used by several options
// stands for the first of them, and an unknown one is skipped. If "a" has the ids 5 and 9 and "b"
// is unknown, a list of both gives just 5.
std::vector<int> OptionIds(const std::map<std::string, std::vector<std::pair<int, SourcePos>>>& labels,
                           const std::string& list) {
    std::vector<int> out;
    for (auto& l : SplitList(list)) {
        auto it = labels.find(l);
        if (it != labels.end() && !it->second.empty()) out.push_back(it->second.front().first);
    }
    return out;
}

std::shared_ptr<JRoleMap> MakeRole(const StorySource& s, const SourceRole& r) {
    auto m = std::make_shared<JRoleMap>();
    m->roleid = r.id;
    m->novelid = s.novelid;
    m->lineid = s.lineid;
    m->rolename = Get(r.attrs, "name");
    // The intro is set only when there is text, so a role without one keeps the record's default.
    if (!Get(r.attrs, "intro").empty()) m->intro = Get(r.attrs, "intro");
    m->savatar = Get(r.attrs, "savatar");
    m->avatar = Get(r.attrs, "avatar");
    m->img = Get(r.attrs, "img");
    m->age = std::atoi(Get(r.attrs, "age").c_str());
    m->height = std::atoi(Get(r.attrs, "height").c_str());
    m->sex = std::atoi(Get(r.attrs, "sex").c_str());
    m->spinecover = Get(r.attrs, "spine");
    // The type is written as a number in the source and cast directly, with no name lookup. A
    // missing type is 0.
    m->type = static_cast<eRoleType>(std::atoi(Get(r.attrs, "type").c_str()));
    m->color = Get(r.attrs, "color");
    // Only the exact text "1" unlocks the role; "true" or "yes" does not.
    m->unlock = Get(r.attrs, "unlock") == "1";
    return m;
}

// A scene lists its props explicitly, or takes those naming it, in file order.
std::shared_ptr<JPanoramaInfo> MakeScene(const StorySource& s, const SourceThing& sc) {
    auto p = std::make_shared<JPanoramaInfo>();
    p->sceneid = sc.id;
    p->novelid = s.novelid;
    p->bgimg = Get(sc.attrs, "bg");
    p->bgmfile = Get(sc.attrs, "music");
    p->title = Get(sc.attrs, "title");
    p->intro = Get(sc.attrs, "intro");
    // With an explicit list, the "scene" attribute of the props plays no part here, and a name
    // that finds no prop is kept as 0.
    if (!Get(sc.attrs, "props").empty()) {
        for (auto& k : SplitList(Get(sc.attrs, "props"))) p->prosids.push_back(PropId(s, k));
    } else {
        for (auto& pr : s.props)
            if (Get(pr.attrs, "scene") == sc.key) p->prosids.push_back(pr.id);
    }
    for (auto& k : SplitList(Get(sc.attrs, "active"))) p->activeproids.push_back(PropId(s, k));
    for (auto& k : SplitList(Get(sc.attrs, "need"))) p->needproids.push_back(PropId(s, k));
    // "2d" is a bare flag of the scene, not an attribute with a value, so it is searched for in
    // `flags`.
    bool flat = std::find(sc.flags.begin(), sc.flags.end(), "2d") != sc.flags.end();
    if (flat || !Get(sc.attrs, "cleartip").empty()) {
        p->extdata = std::make_shared<JPanoramaInfoExt>();
        p->extdata->normal2d = flat ? 1 : 0;
        p->extdata->clearTipShowProp = PropId(s, Get(sc.attrs, "cleartip"));
    }
    return p;
}

// [SECTION] Chapters and the story rules

// Background ids: one per distinct picture, in first-use order.
std::map<std::string, int> BackgroundIds(const StorySource& s) {
    // The size before the insert plus one is the next id. Pictures z, a, z in reading order give z
    // the id 1 and a the id 2, although the map itself sorts by name. A new picture early in the
    // story therefore shifts the ids of those first used after it. Markers get no number.
    std::map<std::string, int> bgIds;
    for (auto& c : s.chapters)
        for (auto& it : c.items)
            if (it.hasBg && !IsMarker(it.bg) && !bgIds.count(it.bg))
                bgIds.emplace(it.bg, static_cast<int>(bgIds.size()) + 1);
    return bgIds;
}

std::shared_ptr<JChapterMap> MakeChapter(const StorySource& s, const SourceChapter& c,
                                         const ChapterLinks& l) {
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
    // Compile uses this same string as the name of the chapter's content file, so the record and
    // the file can't disagree.
    ch->confile = "story/" + std::to_string(c.id) + ".dat";
    ch->finishintro = c.finishintro;
    ch->roleid = RoleId(s, c.role);
    // Extra data exists only for a chapter with an achievement key or the quick flag.
    if (!c.achKey.empty() || c.quick) {
        ch->extdata = std::make_shared<JChapterMapExt>();
        ch->extdata->achKey = c.achKey;
        ch->extdata->quick = c.quick;
    }
    return ch;
}

// What one chapter adds to the story rules besides its record: its items, choices,
// branch checks and role changes.
struct ChapterRules {
    Json conids = Json::array();      // item ids in reading order
    Json bps = Json::array();         // branch points: the item and its options
    Json checks = Json::array();      // branch checks
    Json roleChecks = Json::array();  // role renames and restores
};

// The chapter's items (into `items` and its structure record `st`), its replies (into the
// read package) and its part of the rules.
ChapterRules CompileItems(const StorySource& s, const SourceChapter& c,
                          const std::map<std::string, int>& bgIds,
                          const std::map<std::string, ChapterLinks>& links, const OptionLabelMap& labels,
                          CompiledStory& out, ChapterContent& items, JChapterStructMap& st) {
    ChapterRules rules;
    Json &conids = rules.conids, &bps = rules.bps, &checks = rules.checks, &roleChecks = rules.roleChecks;
    int index = 0;
    // The index counts all items of the chapter from 0, whatever their type, so it matches the
    // item's position in both `items` and `conids`.
    for (auto& it : c.items) {
        auto con = MakeItem(s, c, it, index++, bgIds, links);
        items.push_back(con);
        conids.push_back(it.id);
        if (!it.options.empty()) {
            // The structure record holds only the items that offer a choice, and shares their
            // records with `items`.
            st.nodelist.push_back(con);
            Json opts = Json::array();
            for (auto& o : it.options) {
                Json replyIds = Json::array();
                for (auto& r : o.replies) {
                    // Replies go to the read package and are named under their option, but are not
                    // added to `conids`.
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
        // The check pairs a target chapter with three lists of option ids. A list the source
        // leaves out becomes an empty array, and an unknown target becomes chapter 0.
        if (it.type == eConType::BranchPoint100) {
            auto* t = s.Chapter(Get(it.ext, "target"));
            checks.push_back({{"conid", it.id},
                              {"chapterid", t ? t->id : 0},
                              {"anyof", OptionIds(labels, Get(it.ext, "any"))},
                              {"allof", OptionIds(labels, Get(it.ext, "all"))},
                              {"noneof", OptionIds(labels, Get(it.ext, "none"))}});
        }
        if (it.type == eConType::ChangeCharacter101 || it.type == eConType::RecoverCharacter102) {
            Json rc = {{"conid", it.id}, {"type", static_cast<int>(it.type)}, {"roleid", RoleId(s, it.role)}};
            // Only a rename carries "rolename", with the new name taken from the item's text. A
            // restore has no such key, so a reader must not expect it.
            if (it.type == eConType::ChangeCharacter101) rc["rolename"] = it.text;
            roleChecks.push_back(rc);
        }
    }
    return rules;
}

Json RulesChapter(const StorySource& s, const SourceChapter& c, const ChapterLinks& l,
                  const ChapterRules& r) {
    // "nice" is tested first, so a chapter of that kind gets FINISH_TYPE_ALL whatever IsEnding
    // says.
    const eFinishType byKind = c.kind == "nice" ? eFinishType::FINISH_TYPE_ALL
                               : c.IsEnding()   ? eFinishType::FINISH_TYPE_BRANCH
                                                : eFinishType::None;
    // A finish type given in the source wins over the one from the kind, and 0 counts as not
    // given. A "nice" chapter with finishtype 0 gets FINISH_TYPE_ALL, and with 3 it gets 3.
    int finish = c.finishtype ? c.finishtype : static_cast<int>(byKind);
    return {{"chapterid", c.id},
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
            {"conids", r.conids},
            {"branchpoints", r.bps},
            {"branchchecks", r.checks},
            {"rolechecks", r.roleChecks}};
}

}  // namespace

// Copies the ids of roles, scenes, props, chapters, items, options and replies from `s` and
// creates none of them, so StoryParser::AssignIds has to run first. Only background numbers are
// made here.
CompiledStory StoryRecords::Compile(const StorySource& s, const std::map<std::string, ChapterLinks>& links) {
    CompiledStory out;
    for (auto& r : s.roles) out.base.roles.push_back(MakeRole(s, r));
    for (auto& sc : s.scenes) out.base.scenes.push_back(MakeScene(s, sc));
    for (auto& pr : s.props) out.base.proslist.push_back(MakeProp(s, pr));

    // Both tables cover the whole story and must be ready before the chapter loop: a picture keeps
    // one id across chapters, and a branch check may name an option from another chapter.
    const auto bgIds = BackgroundIds(s);
    const auto labels = OptionLabels(s);
    Json rulesChapters = Json::array();
    for (auto& c : s.chapters) {
        // A chapter without an entry in `links` gets default links. The const reference keeps the
        // chosen value alive until the end of this pass of the loop.
        const ChapterLinks& l = links.count(c.key) ? links.at(c.key) : ChapterLinks{};
        auto ch = MakeChapter(s, c, l);
        out.read.chapters.push_back(ch);

        ChapterContent items;
        auto st = std::make_shared<JChapterStructMap>();
        // Copies the plain chapter fields into the larger structure record, which then adds the
        // links and the choice items. It is a copy, so a field set on `ch` after this line would
        // not reach `st`.
        static_cast<JChapterMap&>(*st) = *ch;
        st->nextchapterid = l.nextchapter;
        st->nextconid = l.nextcon;
        // Fills `items`, `*st` and the reply list of `out` in one pass, so it must come before
        // `items` is moved away below.
        ChapterRules rules = CompileItems(s, c, bgIds, links, labels, out, items, *st);
        out.read.chapterstruct.push_back(st);
        out.chapterFiles.push_back({ch->confile, std::move(items)});
        // Each chapter outside the main line becomes a branch of its own. The branch takes the
        // chapter's id, hangs on the parent chapter and lists that one chapter.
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
        rulesChapters.push_back(RulesChapter(s, c, l, rules));
    }
    Json roles = Json::array();
    for (auto& r : s.roles)
        roles.push_back({{"roleid", r.id}, {"rolename", Get(r.attrs, "name")}, {"level", 0}});
    Json props = Json::array();
    // The rules take their props from the finished records, written as JSON and read back, so they
    // match the base package. The loop that fills `proslist` has to run before this.
    for (auto& p : out.base.proslist) props.push_back(Json::parse(RecordJson::ToJson(*p)));
    // A lead that names no known role is written as 0.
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

}  // namespace Qel::Story
