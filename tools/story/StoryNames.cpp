// The story source's names for the game's numbers, and the shared attribute readers.
#include "tools/story/StoryNames.h"

#include <cctype>
#include <cstdlib>

#include "tools/story/StoryLists.h"

namespace Qel::Story::Names {

// The table goes first, then the name is tried as a number, so "rain" in SKY gives 4 and "7" gives
// 7. A plain number is not compared with the table's values; callers with a fixed range must check
// it themselves.
int Lookup(const std::map<std::string, int>& table, const std::string& name, bool& ok) {
    auto it = table.find(name);
    if (it != table.end()) {
        ok = true;
        return it->second;
    }
    try {
        size_t n = 0;
        int v = std::stoi(name, &n);
        // The whole text must be used up: "7x" still returns 7 but sets ok to false, so the result
        // counts only when ok is true.
        ok = n == name.size();
        return v;
    } catch (...) {
        ok = false;
        return 0;
    }
}

// Zero is a real value here ("clear"), so it cannot stand for a name that was not found; that is
// what ok is for.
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
// 18 and 19 have no name, but Lookup still accepts them written as numbers.
const std::map<std::string, int> PROPTYPE = {
    {"normal", 0},       {"clicktip", 1},        {"collect", 2},    {"runscale", 3},
    {"clickplace", 4},   {"mergeprop", 5},       {"clickmove", 6},  {"lock", 7},
    {"addprop", 8},      {"replaceprop", 9},     {"stopbgm", 10},   {"showchapter", 11},
    {"chess", 12},       {"jigsaw", 13},         {"clear", 14},     {"password", 15},
    {"changescene", 16}, {"pictureandread", 17}, {"playvideo", 20}, {"other", 21}};
const std::map<std::string, int> LEAVE = {{"none", 0}, {"request", 1}, {"immediate", 2}};

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes of non-ASCII text can be.
std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// SplitList drops empty parts, so positions shift: "1,,3" gives two numbers, 1 and 3. Write 0 to
// keep a place.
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

// An attribute written with an empty value looks the same as an absent one.
std::string Get(const std::map<std::string, std::string>& m, const std::string& k) {
    auto it = m.find(k);
    return it == m.end() ? "" : it->second;
}

bool IsMarker(const std::string& bg) {
    return bg.empty() || bg == "follow" || bg == "clear" || bg == "black" || bg == "white";
}

// Each option is listed twice. If chapters a and b both use the label "yes", then "yes" holds two
// entries while "a.yes" and "b.yes" hold one each, so a caller can tell an ambiguous label by the
// size of its list.
OptionLabelMap OptionLabels(const StorySource& story) {
    OptionLabelMap m;
    for (auto& c : story.chapters)
        for (auto& i : c.items)
            for (auto& o : i.options) {
                m[o.label].push_back({o.id, o.pos});
                m[c.key + "." + o.label].push_back({o.id, o.pos});
            }
    return m;
}

}  // namespace Qel::Story::Names
