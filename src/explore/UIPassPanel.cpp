// UIPassPanel: the cells, the hidden input, the check and the shake.
#include "src/explore/UIPassPanel.h"

#include "engine/core/Utf16.h"
#include "engine/core/tween/Tween.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/ui/Text.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/InputField.h"
#include "src/core/ExtUtils.h"
#include "src/core/JLog.h"

namespace Qel {

// Builds a row of character cells for a code and checks the typed text against it. OnInit makes
// one cell per UTF-16 unit of the password and sends changes of the input to OnPassChanged. That
// method redraws the cells and, at full length, either closes the panel and runs ActionDone or
// shakes the row. OnClose ends a running shake before it clears the cells.
void UIPassPanel::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    mDataHolder.Set(data);
    Eng::Node* n = node();
    mTvTip = n->Find<Eng::Text>("Box/mTvTip");
    mIpPass = n->Find<Eng::InputField>("Box/mIpPass");
    PanelPass = n->Find("Box/PanelPass");
    mBtnClose = n->Find<Eng::Button>("mBtnClose");

    PassNum = Eng::Utf16Length(mData().Password);
    if (PanelPass)
        for (int i = 0; i < PassNum; ++i) {
            auto made = Eng::TemplateLibrary::Instance().Instantiate(ItemPass, PanelPass);
            if (!made.ok()) {
                JLog::E(made.error(), Name);
                // PassNum keeps the full length even if a cell could not be made, so the whole
                // code can still be typed and checked; only the existing cells show characters.
                break;
            }
            made.value()->SetActive(true);
            mCells.push_back(made.value()->Find<Eng::Text>("Text"));
        }
    Eng::Ref<UIPassPanel> self(this);
    if (mBtnClose)
        ExtUtils::AddNormalListener(mBtnClose, [self] {
            if (UIPassPanel* p = self.Get()) p->Close();
        });
    if (mIpPass) {
        mIpPass->characterLimit = PassNum;
        mIpPass->onValueChanged.AddListener([self](const std::string& text) {
            if (UIPassPanel* p = self.Get()) p->OnPassChanged(text);
        });
    }
    const std::string tip = mData().PasswordTip.empty() ? DEFAULT_TIP : mData().PasswordTip;
    if (mTvTip) mTvTip->SetText(tip);
    if (mIpPass) mIpPass->ActivateInputField();
}

bool UIPassPanel::IsShaking() const {
    return mShake && mShake->IsPlaying();
}

void UIPassPanel::OnPassChanged(const std::string& text) {
    const int typed = Eng::Utf16Length(text);
    const int cells = static_cast<int>(mCells.size());
    // With four cells and two characters typed, this loop blanks cells 3 and 2 and the next one
    // fills 0 and 1. The checks against the cell count also cover a row with fewer cells than
    // characters.
    for (int i = cells - 1; i >= typed && i >= 0; --i)
        if (mCells[i]) mCells[i]->SetText("");
    for (int i = 0; i < typed && i < cells; ++i)
        if (mCells[i]) mCells[i]->SetText(Eng::Utf16Substr(text, i, 1));
    // The code is judged only at its full length, so a partial entry neither logs an error nor
    // shakes the row.
    if (typed != PassNum) return;
    if (text == mData().Password) {
        JLog::I("密码输入完毕，密码正确", Name);
        // Copied out before Close so that the callback no longer depends on the panel's data when
        // it runs.
        auto done = mData().ActionDone;
        Close();
        if (done) done();
        return;
    }
    JLog::I("密码输入完毕，密码错误", Name);
    if (!PanelPass) return;
    // A shake still running ends on its start first, so the row never drifts.
    if (mShake) mShake->Kill(true);
    // The tween reaches the row through a Ref, so its getter and setter stay harmless if the node
    // goes away during the shake.
    Eng::Ref<Eng::Node> row(PanelPass);
    mShake = Eng::Tween::Shake(
        [row] {
            const Eng::Vec2 p = row ? row->Transform().AnchoredPosition() : Eng::Vec2{};
            return Eng::Vec3{p.x, p.y, 0};
        },
        [row](Eng::Vec3 v) {
            if (row) row->Transform().SetAnchoredPosition({v.x, v.y});
        },
        SHAKE_TIME, Eng::Vec3{10, 0, 0}, 10, 90, false, false);
}

void UIPassPanel::OnClose() {
    if (mShake) mShake->Kill(true);
    mShake.reset();
    for (Eng::Text* cell : mCells)
        if (cell) cell->node()->Destroy();
    mCells.clear();
    UIBasePanel::OnClose();
}

}  // namespace Qel
