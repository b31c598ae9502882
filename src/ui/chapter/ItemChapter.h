// ItemChapter: one card of the chapter list: the card body (its own button is the card's
// tap target), the cover, the title, the two number digits, the description button, the
// light of the current chapter and the arrow along the zigzag path to the next card.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "src/data/JConInfo.h"

namespace Eng {
class Button;
class Image;
class Material;
class Node;
class Text;
class Texture;
}  // namespace Eng

namespace Qel {

class ItemChapter : public Eng::Component {
public:
    static constexpr Eng::Vec2 DirectUp{134, 286};               // the arrow of a card with an even index
    static constexpr Eng::Vec2 DirectDown{120, -230};            // the arrow of a card with an odd index
    static constexpr Eng::Vec2 ChapterDown{-18, -150};           // the body of a card with an even index
    static constexpr Eng::Vec2 ChapterUp{-28, 150};              // the body of a card with an odd index
    static constexpr const char* DIGIT_PREFIX = "Chapter/num_";  // the digit pictures 0-9
    static constexpr const char* NOT_OPEN = "章节未解锁";
    static constexpr const char* EMPTY_INTRO = "章节概览为空";
    static constexpr const char* COVER_EMPTY = "章节封面为空:";

    std::array<std::string, 10> ChapterNumPic;  // the ten digit pictures, 0 to 9
    Eng::Node* mIvDirect = nullptr;             // the arrow to the next card
    Eng::Image* mIvChapterPic = nullptr;        // the cover
    Eng::Node* PanelCont = nullptr;             // the card body
    Eng::Button* mBtnThis = nullptr;            // the card body's own button: the tap target
    Eng::Text* mTvTitle = nullptr;              // the chapter title
    Eng::Button* mBtnDesc = nullptr;            // the description button
    Eng::Node* mIvLight = nullptr;              // the light of the current chapter
    Eng::Image* mIvNumLeft = nullptr;           // the first digit of the number
    Eng::Image* mIvNumRight = nullptr;          // the second digit

    // Finds the parts of the card instance this component sits on (SetData does it first).
    void FindParts();
    // Lays the card out for display index `index` and fills it from `info`; a closed
    // chapter gets the grey material on every image of the card.
    void SetData(std::shared_ptr<JChapterStructMap> info, int index, std::shared_ptr<Eng::Material> mat);
    // Shows a loaded cover (when the cover image is still there).
    void ShowCover(std::shared_ptr<Eng::Texture> texture);
    // The digit pictures of chapter number n (index + 1): "0" and n below 10, else its
    // first two decimal digits.
    static std::pair<int, int> NumberDigits(int n);

    const std::shared_ptr<JChapterStructMap>& Info() const { return mInfo; }

private:
    std::shared_ptr<JChapterStructMap> mInfo;  // the entry shown
    bool mFound = false;                       // FindParts ran
};

}  // namespace Qel
