// Splitting the separated lists of story attributes ("a,b,c", "pic:x").
#pragma once

#include <string>
#include <vector>

namespace Qel::Story {

// The parts of `s` between separators; empty parts are dropped.
std::vector<std::string> SplitList(const std::string& s, char sep = ',');

}  // namespace Qel::Story
