// PanelNotice: filling the banner and sliding it in.
#include "src/games/phone/PanelNotice.h"

#include "engine/core/tween/Tween.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Text.h"
#include "src/data/RoleNames.h"
#include "src/games/phone/PanelLock.h"

namespace Qel {

void PanelNotice::Bind() {
    mTvName = node()->Find<Eng::Text>("mTvName");
    mTvDesc = node()->Find<Eng::Text>("mTvDesc");
    mTvTime = node()->Find<Eng::Text>("mTvTime");
}

void PanelNotice::ShowData(const std::shared_ptr<JConInfo>& conInfo) {
    if (mTvDesc) mTvDesc->SetText(conInfo ? conInfo->ShowText : "");
    // The fallback name stays when there is no message or its role id is 0 or less.
    std::string name = NO_ROLE;
    if (conInfo && conInfo->roleid > 0) name = RoleNames::DisplayName(conInfo->roleid);
    if (mTvName) mTvName->SetText(name);
    if (mTvTime) mTvTime->SetText(PanelLock::FormatClock(PanelLock::Now()));
    // The tween's callbacks run after this method has returned, so they hold a Ref and test it
    // each time instead of keeping the bare node pointer.
    Eng::Ref<Eng::Node> self(node());
    Eng::Tween::To([self] { return self ? self->Transform().AnchoredPosition().y : 0.0f; },
                   [self](float y) {
                       if (!self) return;
                       // The position is read again at each step and only y is replaced, so x
                       // keeps whatever value it has meanwhile.
                       Eng::Vec2 p = self->Transform().AnchoredPosition();
                       self->Transform().SetAnchoredPosition({p.x, y});
                   },
                   0.0f, SLIDE_TIME)
        ->SetDelay(SLIDE_DELAY);
}

}  // namespace Qel
