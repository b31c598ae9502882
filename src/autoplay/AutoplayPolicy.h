// Qel::AutoplayPolicy: which option the autoplay takes at a choice: the first, the last, a
// seeded random one, or the next of a list (option positions counted from 1, or option
// texts as `qel-pack lint` prints an ending's witness).
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Result.h"

namespace Qel {

class AutoplayPolicy {
public:
    enum class eKind { First, Last, Random, List };

    // "first", "last", "random:SEED", "2,1,3", "回教室拿笔记,我帮你" or the witness text
    // 「回教室拿笔记」(file:line) 「我帮你」(file:line) ...
    static Eng::Result<AutoplayPolicy> Parse(const std::string& text);

    // The position (0-based) to take among `options` (their texts, markup removed). The list
    // policy takes its next entry; a text not among the options, a position past them or
    // a used-up list fall back to the first option.
    size_t Choose(const std::vector<std::string>& options);

    eKind Kind() const { return mKind; }

private:
    struct Entry {
        std::optional<size_t> position;  // 0-based position, or
        std::string text;                // the option's text
    };
    eKind mKind = eKind::First;
    std::mt19937_64 mRandom;   // the random policy's generator
    std::vector<Entry> mList;  // the list policy's choices
    size_t mNext = 0;          // next entry of the list
};

}  // namespace Qel
