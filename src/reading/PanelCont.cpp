// PanelCont: the speaker's plate, the line's colour and its typing.
#include "src/reading/PanelCont.h"

#include "engine/scene/Node.h"
#include "engine/scene/layout/LayoutRebuilder.h"
#include "engine/ui/Text.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/layout/HorizontalLayoutGroup.h"
#include "src/data/JConInfo.h"
#include "src/data/JRoleMap.h"
#include "src/data/RoleNames.h"
#include "src/reading/TypewriterText.h"
#include "src/reading/eReadingState.h"

namespace Qel {

// Shows one line of the story. ShowCont is the entry: SetSpeaker fills the name plate and picks
// the line's colour, then the typewriter types the text over the duration the caller passes in,
// which GetPlayDuration can work out from the item. IsPlaying and DOPlayDone forward to the same
// typewriter. The views are looked up by node name at creation, and again by ShowCont when the
// typewriter is still unknown.
void PanelCont::Awake() {
    FindParts();
}

void PanelCont::FindParts() {
    mIvRoleBack = node()->Find<Eng::Image>("mIvRoleBack");
    mTvRoleName = node()->Find<Eng::Text>("mTvRoleName");
    mIvContBack = node()->Find<Eng::HorizontalLayoutGroup>("mIvContBack");
    mTvCont = node()->Find<TypewriterText>("mTvCont");
}

// At the default TextSpeed of 50, a TextLength of 20 gives 20 x 50 / 1000 = 1 second. The length
// comes from the item's own field; ShowText is not measured.
float PanelCont::GetPlayDuration(const JConInfo& item) {
    if (ReadingState::mReadState == eReadingState::Fast) return FAST_DURATION;
    return static_cast<float>(item.TextLength) * static_cast<float>(TextSpeed) / 1000.0f;
}

// On a parse failure both outputs keep what the caller had in them. A plate red of 1.0 gives a
// name red of 0.68, and a plate alpha of 1 gives a name alpha of 0.6.
bool PanelCont::ParseRoleColor(const std::string& color, Eng::Color& plate, Eng::Color& name) {
    auto parsed = Eng::Color::Parse("#" + color);
    if (!parsed.ok()) return false;
    plate = parsed.value();
    // The name is a darker, more transparent shade of the plate.
    name = Eng::Color{plate.r - 0.32f, plate.g - 0.071f, plate.b - 0.016f, plate.a - 0.4f};
    return true;
}

void PanelCont::SetSpeaker(const JConInfo& item, Eng::Color& lineColor) {
    auto showPlate = [this](bool show) {
        if (mIvRoleBack) mIvRoleBack->node()->SetActive(show);
    };
    // Set before the early returns, so narration and lines without a named role keep this colour.
    // White is chosen at the end, once a speaker is on the plate.
    lineColor = mAsideTxtColor;
    if (item.type == eConType::Aside0) {
        showPlate(false);
        return;
    }
    std::shared_ptr<JRoleMap> role;
    if (item.roledata && item.roledata->say) role = item.roledata->say->RoleMap();
    // The player's current name of the role: a rename (openroles) wins over the record.
    const std::string name = role ? RoleNames::DisplayName(role->roleid) : std::string();
    if (!role || name.empty()) {
        showPlate(false);
        return;
    }
    showPlate(true);
    if (mTvRoleName) mTvRoleName->SetText(name);
    Eng::Color plate, nameColor;
    if (!role->color.empty() && ParseRoleColor(role->color, plate, nameColor)) {
        if (mIvRoleBack) mIvRoleBack->SetColor(plate);
        if (mTvRoleName) mTvRoleName->SetColor(nameColor);
    }
    lineColor = Eng::Color::White();
}

void PanelCont::ShowCont(const JConInfo& item, float duration, std::function<void()> done) {
    if (!node()->ActiveSelf()) node()->SetActive(true);
    if (!mTvCont) FindParts();
    Eng::Color lineColor;
    SetSpeaker(item, lineColor);
    if (!mTvCont) return;
    mTvCont->SetColor(lineColor);
    if (item.ShowText.empty()) {
        // Nothing to type: the box goes and the next tap goes on.
        if (mIvContBack) mIvContBack->node()->SetActive(false);
        return;
    }
    if (mIvContBack) mIvContBack->node()->SetActive(true);
    // The typewriter may run the callback after this component is gone, so it goes through a Ref
    // and does nothing then.
    Eng::Ref<PanelCont> self(this);
    mTvCont
        ->StartSmoothText(
            item.ShowText, duration,
            [self] {
                // The box fits the new line before the first character shows.
                if (PanelCont* p = self.Get())
                    if (p->mIvContBack)
                        Eng::LayoutRebuilder::ForceRebuildLayoutImmediate(p->mIvContBack->node());
            })
        ->OnComplete(std::move(done));
}

bool PanelCont::IsPlaying() const {
    return mTvCont && mTvCont->IsPlaying();
}

void PanelCont::DOPlayDone() {
    if (mTvCont) mTvCont->StopSmoothText();
}

}  // namespace Qel
