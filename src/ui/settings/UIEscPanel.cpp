// UIEscPanel: the menu's slide, its buttons and the way home.
#include "src/ui/settings/UIEscPanel.h"

#include "engine/core/tween/Sequence.h"
#include "engine/core/tween/Tween.h"
#include "engine/scene/CanvasGroup.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/scene/UIRoot.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/Ana.h"
#include "src/core/ExtUtils.h"
#include "src/core/UIManager.h"
#include "src/core/panels/UIChapterListPanelData.h"
#include "src/core/panels/UIHomePanelData.h"
#include "src/core/panels/UIHomeTargetsData.h"
#include "src/core/shell/ShellUI.h"

namespace Qel {

// Drives the pause menu by tweening the body's x position and alpha, with the buttons acting
// through guarded references to the panel. OnInit binds the two controls that hide the menu; each
// OnOpen then takes the new data, rebinds the other buttons and slides the menu in. HideMenu
// slides it out and closes the panel only when the slide completes, whereas the notebook button
// and GoHome close it at once. Both routes end in OnClose, which stops the slide and tells the
// opener.
void UIEscPanel::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    mDataHolder.Set(data);
    Eng::Node* n = node();
    PanelCont = n->Find("PanelCont");
    mBtnClose = n->Find<Eng::Button>("mBtnClose");
    mBtnBack = n->Find<Eng::Button>("mBtnBack");
    mBtnSetting = n->Find<Eng::Button>("mBtnSetting");
    mBtnHome = n->Find<Eng::Button>("mBtnHome");
    mBtnChapter = n->Find<Eng::Button>("mBtnChapter");
    mBtnNode = n->Find<Eng::Button>("mBtnNode");
    mBtnNote = n->Find<Eng::Button>("mBtnNote");
    if (PanelCont) {
        mGroup = PanelCont->GetComponent<Eng::CanvasGroup>();
        // The group is added when the layout has none, so the fade has something to act on.
        if (!mGroup) mGroup = PanelCont->AddComponent<Eng::CanvasGroup>();
    }
    Eng::Ref<UIEscPanel> self(this);
    if (mBtnClose)
        ExtUtils::AddListenerWithCD(
            mBtnClose,
            [self] {
                if (UIEscPanel* p = self.Get()) p->HideMenu();
            },
            CLOSE_CD);
    if (mBtnBack)
        mBtnBack->onClick->AddListener([self] {
            if (UIEscPanel* p = self.Get()) p->HideMenu();
        });
}

void UIEscPanel::OnOpen(std::shared_ptr<Eng::UIPanelData> data) {
    mDataHolder.Set(data);
    BindButtons();
    ShowMenu();
}

// Builds the one sequence used both ways: to x -80 and alpha 1 for showing, to 0 and 0 for hiding.
// The getters read the live values, so a menu reversed midway moves on from where it stands
// instead of jumping.
Eng::TweenPtr UIEscPanel::Slide(float x, float alpha) {
    Eng::Ref<Eng::Node> body(PanelCont);
    Eng::Ref<Eng::CanvasGroup> group(mGroup);
    auto seq = Eng::Tween::Sequence();
    seq->Append(Eng::Tween::To([body] { return body ? body->Transform().AnchoredPosition().x : 0.0f; },
                               [body](float v) {
                                   if (!body) return;
                                   const Eng::Vec2 p = body->Transform().AnchoredPosition();
                                   body->Transform().SetAnchoredPosition({v, p.y});
                               },
                               x, SLIDE_TIME));
    // Joined rather than appended, so fade and movement run together and the whole takes 0.2
    // seconds, not 0.4.
    seq->Join(Eng::Tween::To([group] { return group ? group->alpha : 0.0f; },
                             [group](float a) {
                                 if (group) group->alpha = a;
                             },
                             alpha, SLIDE_TIME));
    return seq;
}

void UIEscPanel::ShowMenu() {
    // The previous slide must stop first, or two tweens would write the same position and alpha.
    if (mSlide) mSlide->Kill();
    // The surrounding area stays inactive until the slide in completes, so a tap there can't hide
    // a menu that is still arriving.
    if (mBtnClose) mBtnClose->node()->SetActive(false);
    Eng::Ref<UIEscPanel> self(this);
    mSlide = Slide(SHOWN_X, 1)
                 ->OnStart([self] {
                     UIEscPanel* p = self.Get();
                     if (!p) return;
                     if (p->PanelCont) p->PanelCont->SetActive(true);
                     if (auto& show = p->mData().OnStartShow) show();
                 })
                 ->OnComplete([self] {
                     UIEscPanel* p = self.Get();
                     if (p && p->mBtnClose) p->mBtnClose->node()->SetActive(true);
                 });
}

void UIEscPanel::HideMenu() {
    if (mSlide) mSlide->Kill();
    Eng::Ref<UIEscPanel> self(this);
    // The panel stays open during the slide out, because Close waits for its completion;
    // OnStartHide is called at the start of the slide and the data's OnClose at its end.
    mSlide = Slide(0, 0)
                 ->OnStart([self] {
                     UIEscPanel* p = self.Get();
                     if (!p) return;
                     if (auto& hide = p->mData().OnStartHide) hide();
                 })
                 ->OnComplete([self] {
                     if (UIEscPanel* p = self.Get()) p->Close();
                 });
}

void UIEscPanel::BindButtons() {
    Eng::Ref<UIEscPanel> self(this);
    auto bind = [](Eng::Button* button, std::function<void()> action) {
        if (!button) return;
        // OnOpen may bind again on the same panel, so old listeners are cleared; otherwise one
        // click would run its action twice.
        button->onClick->RemoveAllListeners();
        button->onClick->AddListener(std::move(action));
    };
    bind(mBtnSetting, [self] {
        UIEscPanel* p = self.Get();
        if (!p) return;
        p->HideMenu();
        UIManager::Open(UISettingPanelData::PanelName, nullptr, Eng::UILayer::Common);
    });
    bind(mBtnHome, [self] {
        UIEscPanel* p = self.Get();
        if (!p) return;
        // Outside a panorama the menu goes home without asking. In a panorama it stays open under
        // the question, and only the right button leads on to GoHome.
        if (!p->mData().FromPanorama) {
            p->GoHome();
            return;
        }
        ShowPopup([self](UIPopupCommonData& d) {
            d.Content = HOME_ASK;
            d.ActionBtnRightClick = [self] {
                // The reference is checked again here because the panel may have gone while the
                // question was open.
                if (UIEscPanel* q = self.Get()) q->GoHome();
            };
        });
    });
    auto chapters = [self] {
        UIEscPanel* p = self.Get();
        if (!p) return;
        p->HideMenu();
        UIManager::Open(UIChapterListPanelData::PanelName, nullptr, Eng::UILayer::Common);
    };
    bind(mBtnChapter, chapters);
    bind(mBtnNode, chapters);
    bind(mBtnNote, [self] {
        UIEscPanel* p = self.Get();
        if (!p) return;
        auto data = std::make_shared<UINotePanelData>();
        data->ShowRole = false;
        UIManager::Open(UINotePanelData::PanelName, data, Eng::UILayer::Common);
        p->Close();  // at once, without the slide
    });
}

// Closes the reading panel in both cases, and the scene's panels and background nodes only when
// the menu came from a panorama. The menu closes itself last, since mData() is still read at the
// start and closing first would notify the opener before the home screen is requested.
void UIEscPanel::GoHome() {
    UIManager::Close(READ_PANEL);
    if (mData().FromPanorama) {
        for (const char* name : PANORAMA_PANELS)
            if (UIManager::IsOpen(name)) UIManager::Close(name);
        if (Eng::UIRoot* root = Eng::UIRoot::Current())
            if (Eng::Node* back = root->Layer(Eng::UILayer::Background))
                for (Eng::Node* child : back->Children()) child->Destroy();
    }
    ShowHomePanel();
    Ana::OnEvent(GO_HOME_EVENT);
    Close();
}

// Reached by every way of closing, so the opener's OnClose callback also runs when the slide out
// was skipped and OnStartHide was not called.
void UIEscPanel::OnClose() {
    if (mSlide) mSlide->Kill();
    mSlide.reset();
    if (auto& closed = mData().OnClose) closed();
    UIBasePanel::OnClose();
}

}  // namespace Qel
