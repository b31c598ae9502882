// PanelChapterPoint: opening and closing the flowchart element.
#include "src/ui/chapter/PanelChapterPoint.h"

#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "engine/ui/selectables/Button.h"

namespace Qel {

void PanelChapterPoint::Bind() {
    mBtnPointBack = node()->Find<Eng::Button>("mBtnPointBack");
    mTvChapterTitle = node()->Find<Eng::Text>("mTvChapterTitle");
    if (mBtnPointBack) mBtnPointBack->onClick->AddListener([this] { Hide(); });
}

void PanelChapterPoint::ShowChapterPointList(std::shared_ptr<JChapterStructMap> info,
                                             std::shared_ptr<JShowinfo> storeInfo) {
    mChapterStruct = std::move(info);
    mShowinfo = std::move(storeInfo);
    if (mTvChapterTitle && mChapterStruct) mTvChapterTitle->SetText(mChapterStruct->title);
    node()->SetActive(true);
    node()->SetAsLastSibling();
}

void PanelChapterPoint::Hide() {
    node()->SetActive(false);
}

bool PanelChapterPoint::IsOpen() const {
    return node()->ActiveSelf();
}

}  // namespace Qel
