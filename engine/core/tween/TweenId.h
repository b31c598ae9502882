// Eng::TweenId: the id a tween can carry, text or integer, used to kill or query tweens
// by id. A text id never equals an integer id, even "1" and 1.
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace Eng {

class TweenId {
public:
    TweenId() = default;
    TweenId(int id) : mValue(id) {}
    TweenId(const char* id) : mValue(std::string(id ? id : "")) {}
    TweenId(std::string id) : mValue(std::move(id)) {}
    TweenId(std::string_view id) : mValue(std::string(id)) {}

    // True for a tween without an id; such tweens match no id.
    bool Empty() const { return mValue.index() == 0; }
    bool IsText() const { return mValue.index() == 1; }
    bool IsInt() const { return mValue.index() == 2; }
    const std::string& Text() const {
        static const std::string none;
        return IsText() ? std::get<1>(mValue) : none;
    }
    int Int() const { return IsInt() ? std::get<2>(mValue) : 0; }

    bool operator==(const TweenId&) const = default;

private:
    std::variant<std::monostate, std::string, int> mValue;  // none, text or integer
};

}  // namespace Eng
