// The parsed story source: what a writer wrote in content/<story>/*.qel, with every
// reference still a key and every place a file and line. The parser fills it, the
// compiler turns it into records, the linter walks it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/data/JChapterMap.h"
#include "src/data/JConInfo.h"

namespace Qel::Story {

// Where something was written.
struct SourcePos {
    std::string file;  // path relative to the story folder
    int line = 0;      // 1-based line
    std::string Text() const { return file + ":" + std::to_string(line); }
};

// One finding of the parser, compiler or linter.
struct Diagnostic {
    enum class Level { Error, MissingMedia, Warning, Note };
    Level level = Level::Error;  // how bad
    SourcePos pos;               // where
    std::string text;            // what is wrong
    std::string Format() const;
};

// A role on stage for one item: key and expression.
struct StageRole {
    std::string key;    // role key
    std::string emoji;  // expression ("" keeps the default)
    bool off = false;   // taken off the stage
};

// A reply line shown after an option.
struct SourceReply {
    SourcePos pos;                    // where
    std::string role;                 // speaking role key; "" for narration
    std::string emoji;                // expression
    std::string text;                 // the line
    std::vector<std::string> voices;  // voice per piece
    int id = 0;                       // item id (explicit or derived)
    std::string label;                // label used for the id
};

// One option of a choice.
struct SourceOption {
    SourcePos pos;                     // where
    std::string title;                 // button text
    std::string target;                // chapter key it leads to; "" stays in the chapter
    std::string label;                 // label (for checks and the id)
    int id = 0;                        // option id
    std::vector<SourceReply> replies;  // reply lines, in order
};

// One content item.
struct SourceItem {
    SourcePos pos;                           // where
    eConType type = eConType::Aside0;        // kind of item
    std::string label;                       // label the id derives from
    int id = 0;                              // item id
    bool explicitId = false;                 // id given by the writer
    std::string role;                        // speaking role key (dialogue) or the role of a rename/restore
    std::string emoji;                       // expression of the speaker
    std::string text;                        // text, file path, or new role name (rename)
    std::map<int, std::string> changedText;  // release -> text from that release on
    int since = 0;                           // first release holding this item (0: all)
    // Media and presentation.
    std::string bg;                               // background file or marker
    std::map<std::string, std::string> bgArgs;    // anim/focus/init/rate/move/time/id
    bool hasBg = false;                           // a [bg] was given
    std::string music;                            // bgmfile
    std::vector<std::string> voices;              // voices per piece
    std::vector<std::string> sounds;              // sound effects
    std::string sky;                              // weather name or number
    bool hasSky = false;                          // a [sky] was given
    std::string over, overto;                     // transition and direction
    std::vector<std::string> addons;              // add-on effects
    std::vector<StageRole> stage;                 // roles on stage
    std::map<std::string, std::string> portrait;  // speaker's portrait effect
    int optime = 0;                               // choice countdown
    int optype = 1;                               // kind of choice
    bool call = false;                            // phonetype 1
    bool stopSounds = false;                      // extinfo.stop
    std::map<std::string, std::string> ext;       // game item arguments (door/run/panorama/check)
    std::vector<SourceOption> options;            // choices after the item
};

// A chapter.
struct SourceChapter {
    SourcePos pos;                                        // where
    std::string key;                                      // chapter key
    int id = 0;                                           // chapter id
    std::string kind = "main";                            // main, branch, chat, death, nice, normal, bad
    int index = 0;                                        // main-line order
    std::string title, intro, cover, titleimg, lockdesc;  // chapter record texts
    std::string parent;                                   // parent chapter key ("" derived)
    std::string returnTo;                  // "chapter" or "chapter/label": where a branch returns
    std::string role;                      // role key of the chapter
    int finishtype = 0;                    // ending kind; 0 default by kind
    std::string finishtitle, finishintro;  // ending title and text
    std::string achKey;                    // achievement key
    int quick = 0;                         // fast reading switch
    int since = 0;                         // first release holding the chapter
    std::vector<SourceItem> items;         // in reading order
    eBranchType Stype() const;
    bool IsEnding() const { return kind == "nice" || kind == "normal" || kind == "bad"; }
};

// A role.
struct SourceRole {
    SourcePos pos;                             // where
    std::string key;                           // role key
    int id = 0;                                // role id
    std::map<std::string, std::string> attrs;  // name, color, spine, avatar, ...
    std::vector<std::string> emojis;           // expressions the portrait has
};

// A scene or a prop: its attributes as written.
struct SourceThing {
    SourcePos pos;                             // where
    std::string key;                           // key
    int id = 0;                                // id
    std::map<std::string, std::string> attrs;  // key=value attributes
    std::vector<std::string> flags;            // bare words
};

// The whole story.
struct StorySource {
    std::string root;                            // story folder
    int novelid = 1010;                          // novel id
    int lineid = 28;                             // story line
    std::string title, intro;                    // novel title and description
    std::string lead;                            // lead role key
    std::string pauseintro = "未完待续";         // text when the main line runs out
    std::string spineSuffix = "unity3d";         // portrait bundle suffix
    std::string platformLetter = "i";            // portrait bundle platform letter
    std::map<std::string, std::string> contact;  // @contact: contact configuration of the release
    std::map<std::string, std::string> update;   // @update: minversion and update notice fields
    SourcePos contactPos, updatePos;             // where they are written
    std::vector<SourceRole> roles;               // in file order
    std::vector<SourceThing> scenes;             // in file order
    std::vector<SourceThing> props;              // in file order
    std::vector<SourceChapter> chapters;         // in file order
    std::vector<std::string> files;              // source files read, in order

    const SourceRole* Role(const std::string& key) const;
    const SourceChapter* Chapter(const std::string& key) const;
    const SourceThing* Scene(const std::string& key) const;
    const SourceThing* Prop(const std::string& key) const;
};

}  // namespace Qel::Story
