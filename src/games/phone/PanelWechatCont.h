// PanelWechatCont: the chat conversation. The player's own messages are typed into the
// input box (0.1 s a character) and then sent as a right-hand bubble; other roles'
// messages come as left-hand bubbles after the title said "对方输入中..." for 0.1 s a
// character (the first bubble of an empty conversation comes at once). The loading mask
// keeps "next" from being pressed meanwhile.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Routine.h"
#include "engine/scene/Component.h"
#include "src/data/JConInfo.h"

namespace Eng {
class Button;
class Node;
class Scrollbar;
class Text;
}  // namespace Eng

namespace Qel {

class ItemWechaCont;
class ResLoader;

class PanelWechatCont : public Eng::Component {
public:
    static constexpr const char* TYPING = "对方输入中...";           // the title while the other side types
    static constexpr const char* LEFT_ITEM = "preitemwechatleft";    // other roles' bubble
    static constexpr const char* RIGHT_ITEM = "preitemwechatright";  // the player's bubble
    static constexpr float CHAR_TIME = 0.1f;                         // seconds per character typed
    static constexpr float SEND_WAIT = 0.1f;                         // after typing, before sending
    static constexpr float SCROLL_TIME = 0.1f;                       // the scroll to the bottom
    static constexpr float NEXT_CD = 1.0f;                           // the next button's cool-down

    Eng::Text* mTvName = nullptr;            // the conversation title
    Eng::Node* Content = nullptr;            // parent of the bubbles
    Eng::Scrollbar* ScrollbarVer = nullptr;  // the conversation's vertical scroll bar
    Eng::Text* mTvInput = nullptr;           // the input box
    Eng::Button* mBtnNext = nullptr;         // asks for the next message

    void Bind();
    void ShowData(std::shared_ptr<JConInfo> conInfo);

    // The bubbles added so far, oldest first.
    const std::vector<ItemWechaCont*>& Items() const { return mItems; }
    // Frees the avatars (the phone screen closes).
    void Release();

protected:
    void OnEnable() override;
    void OnDestroy() override;

private:
    Eng::Routine TypeMine(std::shared_ptr<JConInfo> conInfo);
    Eng::Routine WaitOther(std::shared_ptr<JConInfo> conInfo);
    void SetMask(bool shown);
    void AddItem(const std::shared_ptr<JConInfo>& conInfo, bool right);
    void ScrollToBottom();
    float RowWidth() const;              // the width the list gives a bubble's row
    std::shared_ptr<ResLoader> mLoader;  // avatars of the bubbles
    std::vector<ItemWechaCont*> mItems;  // the bubbles
    bool mMaskShown = false;             // this conversation opened the loading mask
};

}  // namespace Qel
