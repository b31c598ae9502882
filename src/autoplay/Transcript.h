// Qel::Transcript: the autoplay's record of a run, one line per event in the format of
// docs/TRANSCRIPT.md, written as it happens (flushed per line, so a run that is killed
// still leaves everything up to its last event).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

namespace Qel {

class Transcript {
public:
    Transcript() = default;
    ~Transcript();
    Transcript(const Transcript&) = delete;
    Transcript& operator=(const Transcript&) = delete;

    // "" writes nothing, "-" standard output, anything else that file (replaced).
    Eng::Status Open(const std::string& target);
    // One line: "KIND" then each field after one blank; line breaks and tabs inside a
    // field become blanks so that one event stays one line.
    void Write(std::string_view kind, std::initializer_list<std::string_view> fields = {});
    void Write(std::string_view kind, const std::vector<std::string>& fields);
    // Lines written so far.
    int Lines() const { return mLines; }

    // `text` without rich-text tags (<color=...>, </color>, <size=N>, <b>, <i>).
    static std::string StripMarkup(std::string_view text);

private:
    template <class It>
    void WriteFields(std::string_view kind, It begin, It end);

    std::FILE* mFile = nullptr;  // the open target, null when writing nothing
    bool mOwned = false;         // mFile was opened here (not standard output)
    int mLines = 0;              // events written
};

}  // namespace Qel
