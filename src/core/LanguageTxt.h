// LanguageTxt: the folder name of a text language ("CS" for simplified Chinese).
#pragma once

#include <string>

namespace Qel {

class LanguageTxt {
public:
    // 10 "EN", 40 "CS", 41 "CT"; any other code is logged and gives "".
    static std::string Get(int language);
    // The folder of the game's language (GlobalGameData::Language).
    static std::string Current();
};

}  // namespace Qel
