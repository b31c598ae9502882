// UIJumpReadPanel: the information text, the inputs and the jump.
#include "src/ui/jump/UIJumpReadPanel.h"

#include <charconv>

#include "engine/core/Strings.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Text.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/InputField.h"
#include "src/core/EventUI.h"
#include "src/core/ExtUtils.h"
#include "src/core/GlobalGameData.h"
#include "src/core/MsgCenter.h"
#include "src/core/UIMsg.h"
#include "src/core/shell/ShellUI.h"
#include "src/data/JumpInfo.h"

namespace Qel {

namespace {
// Text that is not a whole number counts as 0.
int ToInt(std::string_view text) {
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // All of the text must be consumed, not just a leading part: "12a" parses 12 but stops at the
    // "a", so the result is 0, and a number too big for int sets ec and also gives 0. A minus sign
    // is accepted, a leading plus is not.
    if (ec != std::errc() || end != text.data() + text.size()) return 0;
    return v;
}
}  // namespace

// Either pointer may be null; the ids that would come from it are then shown as 0 and the other
// lines keep their values.
std::string UIJumpReadPanel::InfoText(const JChapterMap* chapter, const JConInfo* con) {
    const auto num = [](int v) { return std::to_string(v); };
    return "当前章节id:" + num(chapter ? chapter->chapterid : 0) +
           "\n当前父亲章节id:" + num(chapter ? chapter->pchapterid : 0) +
           "\n当前根章节id:" + num(chapter ? chapter->rootchapterid : 0) +
           "\n当前内容id:" + num(con ? con->conid : 0);
}

void UIJumpReadPanel::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    mDataHolder.Set(data);
    Eng::Node* n = node();
    mTvChapter = n->Find<Eng::Text>("Box/mTvChapter");
    mIfChapterID = n->Find<Eng::InputField>("Box/mIfChapterID");
    mIfConID = n->Find<Eng::InputField>("Box/mIfConID");
    mBtnSure = n->Find<Eng::Button>("Box/mBtnSure");
    mBtnBg = n->Find<Eng::Button>("mBtnBg");
    // Reads the holder through mData(), so the data has to be stored at the top of this method
    // first. The text is composed once here and is not refreshed by OnOpen.
    if (mTvChapter) mTvChapter->SetText(InfoText(mData().ChapterMap.get(), mData().ConInfo.get()));
    // The listeners hold a Ref instead of the bare this pointer and test it on each click, since a
    // click may arrive when the panel is gone.
    Eng::Ref<UIJumpReadPanel> self(this);
    if (mBtnSure)
        ExtUtils::AddListenerWithCD(mBtnSure, [self] {
            if (UIJumpReadPanel* p = self.Get()) p->OnSureClick();
        });
}

void UIJumpReadPanel::OnOpen(std::shared_ptr<Eng::UIPanelData> data) {
    // Opening without data keeps what OnInit stored, so mData() still answers in OnSureClick.
    if (data) mDataHolder.Set(data);
    if (!mBtnBg) return;
    // Bound on every open (the screen may be opened again while it exists).
    ExtUtils::RemoveAllListeners(mBtnBg);
    Eng::Ref<UIJumpReadPanel> self(this);
    ExtUtils::SetNormalListener(mBtnBg, [self] {
        if (UIJumpReadPanel* p = self.Get()) p->Close();
    });
}

void UIJumpReadPanel::OnSureClick() {
    // A missing input field reads as empty text. For the content id that ends in the NO_CONTENT_ID
    // toast, for the chapter id it means the current chapter.
    const std::string chapterText(Eng::Trim(mIfChapterID ? mIfChapterID->GetText() : std::string()));
    const std::string conText(Eng::Trim(mIfConID ? mIfConID->GetText() : std::string()));
    if (conText.empty()) {
        ShowToast(NO_CONTENT_ID);
        return;
    }
    // Only an empty field falls back to the current chapter, or to 0 when there is none. Typed
    // text goes through ToInt: "7" gives 7, and "abc" gives 0, not the current chapter.
    const int chapterId =
        chapterText.empty() ? (mData().ChapterMap ? mData().ChapterMap->chapterid : 0) : ToInt(chapterText);
    const int conId = ToInt(conText);
    const JReadDataMaps* maps = GlobalGameData::MapsReadData();
    // The chapter must be found in the read data before anything is sent; without read data every
    // id is refused. A refusal returns with the screen still open, so another id can be typed.
    if (!maps || !maps->ChapterContainer().TryGetData(chapterId)) {
        ShowToast(std::string(NO_CHAPTER) + std::to_string(chapterId));
        return;
    }
    UIMsg msg(EventUI::JumpCont, JumpInfo{chapterId, conId, false});
    MsgCenter::Instance().SendMsg(msg);
    Close();
}

}  // namespace Qel
