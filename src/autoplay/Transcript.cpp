// The transcript's line format.
#include "src/autoplay/Transcript.h"

#include <cerrno>
#include <cstring>

namespace Qel {

Transcript::~Transcript() {
    // Standard output stays open here, because Open sets mOwned only for a file it opened itself.
    if (mOwned && mFile) std::fclose(mFile);
}

Eng::Status Transcript::Open(const std::string& target) {
    if (target.empty()) return {};
    if (target == "-") {
        mFile = stdout;
        return {};
    }
    mFile = std::fopen(target.c_str(), "w");
    // mFile is null after a failed open, so later writes still count lines but put out nothing.
    if (!mFile) return Eng::Fail("cannot write the transcript " + target + ": " + std::strerror(errno));
    mOwned = true;
    return {};
}

void Transcript::Write(std::string_view kind, std::initializer_list<std::string_view> fields) {
    WriteFields(kind, fields.begin(), fields.end());
}

void Transcript::Write(std::string_view kind, const std::vector<std::string>& fields) {
    WriteFields(kind, fields.begin(), fields.end());
}

template <class It>
void Transcript::WriteFields(std::string_view kind, It begin, It end) {
    // Counted before the null check, so Lines() advances even when there is no target.
    ++mLines;
    if (!mFile) return;
    std::string line(kind);
    for (It f = begin; f != end; ++f) {
        line += ' ';
        for (char c : std::string_view(*f)) line += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), mFile);
    std::fflush(mFile);
}

// Drops only the tags in TAGS and keeps any other text: "<b>Hi</b> <3" gives "Hi <3", since the
// last '<' has no '>' after it.
std::string Transcript::StripMarkup(std::string_view text) {
    static constexpr std::string_view TAGS[] = {"color", "size", "b", "i"};
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<') {
            size_t end = text.find('>', i);
            if (end != std::string_view::npos) {
                std::string_view tag = text.substr(i + 1, end - i - 1);
                if (!tag.empty() && tag.front() == '/') tag.remove_prefix(1);
                // Cuts the value off, so "size=20" compares as "size"; without '=' the whole tag
                // stays.
                tag = tag.substr(0, tag.find('='));
                bool known = false;
                for (auto t : TAGS) known = known || tag == t;
                if (known) {
                    // Lands on '>', and the loop's ++i then steps past it.
                    i = end;
                    continue;
                }
            }
        }
        // An unknown tag loses nothing and is scanned on from its next character, so "<<b>" gives
        // "<".
        out += text[i];
    }
    return out;
}

}  // namespace Qel
