// The names the story source writes for the game's numbers (weather, transitions, door
// kinds, prop types, ...) and the small attribute readers the reference check and the record
// builder share.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/story/StorySource.h"

namespace Qel::Story::Names {

// The number `name` stands for in `table`, or `name` read as a whole number; `ok` says
// whether either worked.
int Lookup(const std::map<std::string, int>& table, const std::string& name, bool& ok);

extern const std::map<std::string, int> SKY;       // [sky]: weather
extern const std::map<std::string, int> OVER;      // [over]: transition
extern const std::map<std::string, int> OVERTO;    // [over]: its direction
extern const std::map<std::string, int> ADDON;     // [addon]: add-on effect
extern const std::map<std::string, int> ANIM;      // [bg anim=] and [portrait anim=]
extern const std::map<std::string, int> MOVE;      // [bg move=] and [portrait move=]
extern const std::map<std::string, int> DOOR;      // @door type=
extern const std::map<std::string, int> LEVEL;     // @run level=
extern const std::map<std::string, int> PROPTYPE;  // @prop type=
extern const std::map<std::string, int> LEAVE;     // @prop leave=

// ASCII lower case.
std::string Lower(std::string s);
// "1,2,3" as numbers (a part that is no number gives 0).
std::vector<int> IntList(const std::string& s);
std::vector<float> FloatList(const std::string& s);
// The attribute `k` of `m`, "" when absent.
std::string Get(const std::map<std::string, std::string>& m, const std::string& k);
// A [bg] value that names no picture (keep, clear, black, white).
bool IsMarker(const std::string& bg);

// Option labels written by the writer, for branch checks: label (and chapter.label) -> the
// options carrying it, with where they are written.
using OptionLabelMap = std::map<std::string, std::vector<std::pair<int, SourcePos>>>;
OptionLabelMap OptionLabels(const StorySource& story);

}  // namespace Qel::Story::Names
