// The clear puzzle is rubbed left and right across its picture until the screen says it
// is clear, then closed; the pass puzzle gets the first code that the texts on the screen,
// or else the story's lines read before, suggest (a run of digits or a date of the right
// length), and is closed when none does or a try was wrong. Both give up and close after a while, so the
// story goes on.
#include "src/autoplay/players/ClearPassPlayer.h"

#include <cctype>
#include <string_view>

#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "engine/ui/selectables/InputField.h"
#include "src/autoplay/PanelPlayers.h"

namespace Qel {

namespace {

constexpr float RUB_SECONDS = 0.8f;  // one drag left-right-left-right
constexpr float RUB_REACH = 300;     // UI points either side of the picture's centre
constexpr float GIVE_UP_AFTER = 30;  // game seconds on one puzzle

// The value of a Chinese numeral up to 99 starting at `at` ("十七", "二十", "十二"), and its
// length in bytes; 0 when there is none.
int ChineseNumber(std::string_view s, size_t at, size_t& used) {
    static const std::string_view DIGITS[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    static const std::string_view TEN = "十";
    auto digitAt = [&](size_t p) -> int {
        for (int d = 0; d < 10; ++d)
            if (s.substr(p, DIGITS[d].size()) == DIGITS[d]) return d;
        return -1;
    };
    size_t p = at;
    int value = 0;
    const int first = digitAt(p);
    if (first >= 0) {
        value = first;
        p += DIGITS[first].size();
    }
    if (s.substr(p, TEN.size()) == TEN) {
        value = (first >= 0 ? first : 1) * 10;
        p += TEN.size();
        const int unit = digitAt(p);
        if (unit > 0) {
            value += unit;
            p += DIGITS[unit].size();
        }
    } else if (first < 0) {
        return 0;
    }
    used = p - at;
    return value;
}

// An Arabic or Chinese number at `at`, and its length in bytes; -1 when there is none.
int NumberAt(std::string_view s, size_t at, size_t& used) {
    size_t p = at;
    int value = 0;
    while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p])))
        value = value * 10 + (s[p++] - '0');
    if (p > at) {
        used = p - at;
        return value;
    }
    const int v = ChineseNumber(s, at, used);
    return used > 0 ? v : -1;
}

std::string TwoDigits(int v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}

void CollectTexts(Eng::Node* node, std::vector<std::string>& out) {
    if (!node || node->IsDestroyPending()) return;
    if (auto* t = node->GetComponent<Eng::Text>(); t && !node->GetComponentInParent<Eng::InputField>())
        out.push_back(t->GetText());
    for (Eng::Node* child : node->Children()) CollectTexts(child, out);
}

bool PlayClear(AutoplayInput& input, Eng::Node* root) {
    if (input.Busy()) return false;
    Eng::Node* done = FindDeep(root, "mTvDone");
    if (Shown(done) || input.PanelAge() > GIVE_UP_AFTER) return input.TapFirst(root, {"mBtnClose"});
    Eng::Node* picture = FindDeep(root, "mIvPicture");
    if (!Shown(picture)) return false;
    const Eng::Vec2 c = CenterOf(picture);
    input.Drag(
        {{c.x - RUB_REACH, c.y}, {c.x + RUB_REACH, c.y}, {c.x - RUB_REACH, c.y}, {c.x + RUB_REACH, c.y}},
        RUB_SECONDS);
    return true;
}

bool PlayPass(AutoplayInput& input, Eng::Node* root) {
    if (input.Busy()) return false;
    Eng::Node* fieldNode = FindDeep(root, "mIpPass");
    auto* field = fieldNode ? fieldNode->GetComponent<Eng::InputField>() : nullptr;
    Eng::Node* row = FindDeep(root, "PanelPass");
    if (!field || !row) return false;
    int cells = 0;
    for (Eng::Node* cell : row->Children())
        if (Shown(cell)) ++cells;
    // A wrong try stays in the field; a player without another idea leaves the lock.
    if (!field->GetText().empty() || cells == 0 || input.PanelAge() > GIVE_UP_AFTER)
        return input.TapFirst(root, {"mBtnClose"});
    // The prompt first, then whatever else the screen holds, then what the story told
    // before, the latest first.
    std::vector<std::string> texts = ShownTexts(root);
    Eng::Node* top = root;
    while (top->Parent()) top = top->Parent();
    CollectTexts(top, texts);
    const std::vector<std::string>& read = input.LinesRead();
    texts.insert(texts.end(), read.rbegin(), read.rend());
    const auto codes = CodeCandidates(texts, cells);
    if (codes.empty()) return input.TapFirst(root, {"mBtnClose"});
    input.Note("code", {codes.front()});
    return input.TypeInto(fieldNode, codes.front());
}

}  // namespace

std::vector<std::string> CodeCandidates(const std::vector<std::string>& texts, int length) {
    std::vector<std::string> out;
    auto add = [&](const std::string& code) {
        if (static_cast<int>(code.size()) != length) return;
        for (const auto& c : out)
            if (c == code) return;
        out.push_back(code);
    };
    static const std::string_view MONTH = "月";
    for (const std::string& text : texts) {
        const std::string_view s = text;
        // Runs of digits.
        for (size_t i = 0; i < s.size();) {
            if (!std::isdigit(static_cast<unsigned char>(s[i]))) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
            add(std::string(s.substr(i, j - i)));
            i = j;
        }
        // Month-day dates: a number, 月, a number.
        for (size_t m = s.find(MONTH); m != std::string_view::npos; m = s.find(MONTH, m + 1)) {
            // The longest number that ends right before 月 ("二十月" is 20, not 10).
            int month = -1;
            for (size_t start = m > 6 ? m - 6 : 0; start < m; ++start) {
                size_t used = 0;
                const int v = NumberAt(s, start, used);
                if (v >= 0 && start + used == m) {
                    month = v;
                    break;
                }
            }
            if (month > 12) month = -1;
            size_t used = 0;
            const int day = NumberAt(s, m + MONTH.size(), used);
            if (month > 0 && day >= 1 && day <= 31) add(TwoDigits(month) + TwoDigits(day));
        }
    }
    return out;
}

void RegisterClearPassPlayers() {
    RegisterPanelPlayer("UIClearPanel", PlayClear);
    RegisterPanelPlayer("UIPassPanel", PlayPass);
}

}  // namespace Qel
