// The autoplay's choice policies.
#include "src/autoplay/AutoplayPolicy.h"

#include <charconv>

namespace Qel {

namespace {

// A sign makes this false, so "-1" is taken as an option text and not as a position.
bool AllDigits(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

}  // namespace

// The keywords must match exactly; anything else becomes a list, so "first,2" looks for an option
// with the text "first".
Eng::Result<AutoplayPolicy> AutoplayPolicy::Parse(const std::string& text) {
    AutoplayPolicy p;
    if (text == "first") return p;
    if (text == "last") {
        p.mKind = eKind::Last;
        return p;
    }
    if (text.rfind("random:", 0) == 0) {
        std::string seed = text.substr(7);
        uint64_t value = 0;
        auto [end, ec] = std::from_chars(seed.data(), seed.data() + seed.size(), value);
        // from_chars stops at the first character it cannot use, so "12x" is caught by comparing
        // the end pointer; a number too large for 64 bits is caught by the error code.
        if (seed.empty() || ec != std::errc() || end != seed.data() + seed.size())
            return Eng::Fail("--autoplay random:SEED wants a whole number, got '" + seed + "'");
        p.mKind = eKind::Random;
        p.mRandom.seed(value);
        return p;
    }
    p.mKind = eKind::List;
    // A witness as lint prints it: every text between 「 and 」, the rest ignored.
    static const std::string OPEN = "「", CLOSE = "」";
    if (text.find(OPEN) != std::string::npos) {
        for (size_t at = text.find(OPEN); at != std::string::npos; at = text.find(OPEN, at)) {
            size_t end = text.find(CLOSE, at + OPEN.size());
            if (end == std::string::npos)
                return Eng::Fail("--autoplay: a 「 without its 」 in '" + text + "'");
            p.mList.push_back({std::nullopt, text.substr(at + OPEN.size(), end - at - OPEN.size())});
            // Continues behind the closing bracket, so a file and line note between two texts is
            // skipped.
            at = end + CLOSE.size();
        }
        return p;
    }
    size_t start = 0;
    // The bound includes the end of the text so that a trailing comma is noticed: "2," leaves an
    // empty last item, which is an error.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string item =
            Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (item.empty()) return Eng::Fail("--autoplay: an empty choice in '" + text + "'");
        if (AllDigits(item)) {
            size_t position = 0;
            auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), position);
            if (ec != std::errc() || position == 0)
                return Eng::Fail("--autoplay: option positions count from 1, got '" + item + "'");
            // Stored 0-based, so "2" becomes 1; zero was refused above and cannot wrap around.
            p.mList.push_back({position - 1, ""});
        } else {
            p.mList.push_back({std::nullopt, item});
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return p;
}

size_t AutoplayPolicy::Choose(const std::vector<std::string>& options) {
    // Without options there is no last index, and size() - 1 would wrap. No list entry is used up
    // either.
    if (options.empty()) return 0;
    switch (mKind) {
        case eKind::First:
            return 0;
        case eKind::Last:
            return options.size() - 1;
        case eKind::Random:
            return std::uniform_int_distribution<size_t>(0, options.size() - 1)(mRandom);
        case eKind::List:
            break;
    }
    if (mNext >= mList.size()) return 0;
    // The entry is spent even if it does not fit, so later entries stay matched to later choices.
    // With "2,1" three choices of two options give 1, 0 and then 0 from the used-up list.
    const Entry& e = mList[mNext++];
    if (e.position) return *e.position < options.size() ? *e.position : 0;
    for (size_t i = 0; i < options.size(); ++i)
        if (options[i] == e.text) return i;
    return 0;
}

}  // namespace Qel
