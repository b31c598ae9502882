// PanelReadOption: the option buttons, their entry, the countdown and the commit.
#include "src/reading/PanelReadOption.h"

#include <functional>

#include "engine/core/tween/Tween.h"
#include "engine/scene/CanvasGroup.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/ui/Text.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/Ana.h"
#include "src/core/EventAna.h"
#include "src/core/EventUI.h"
#include "src/core/ExtUtils.h"
#include "src/core/JLog.h"
#include "src/core/MsgCenter.h"
#include "src/core/UIMsg.h"
#include "src/core/shell/ShellUI.h"
#include "src/data/JConInfo.h"
#include "src/data/JOptionResult.h"
#include "src/net/Api.h"

namespace Qel {

namespace {
// Presents a choice and sends the picked option to the server. ShowOption stores the message,
// starts the countdown if there is one, builds a button per option and plays their entry. A tap
// and the end of the countdown both go through a button's onClick to CommitOption, which reads the
// chapter and item from the stored message. A successful answer is broadcast and hides the
// element; OnDisable stops the tweens and removes the buttons.
constexpr const char* TAG = "PanelReadOption";

// Turns an object's address into a tween id. The id stays the same as long as the pointer does, so
// a tween started under it can be found and killed later.
int HashId(const void* p) {
    return static_cast<int>(std::hash<const void*>{}(p));
}
}  // namespace

void PanelReadOption::Awake() {
    UIElementExt::Awake();
    FindParts();
}

void PanelReadOption::FindParts() {
    PanelOption = node()->Find<Eng::Node>("PanelOption");
    PanelCountDown = node()->Find<Eng::Node>("PanelCountDown");
    mIvProgress = node()->Find<Eng::Image>("mIvProgress");
    mCgOption = node()->GetComponent<Eng::CanvasGroup>();
    if (!mCgOption) mCgOption = node()->AddComponent<Eng::CanvasGroup>();
}

int PanelReadOption::SequenceId() const {
    return HashId(PanelOption);
}

int PanelReadOption::CountDownId() const {
    return HashId(mIvProgress);
}

// Both ids are computed from the current view pointers, so the pointers must be the ones the
// tweens were started with.
void PanelReadOption::KillTweens() {
    Eng::TweenManager::Kill(SequenceId());
    Eng::TweenManager::Kill(CountDownId());
}

void PanelReadOption::RemoveButtons() {
    if (!PanelOption) return;
    for (Eng::Node* child : PanelOption->Children()) child->Destroy();
}

// A countdown left running would click an option of a choice that is no longer shown.
void PanelReadOption::OnDisable() {
    KillTweens();
    RemoveButtons();
}

void PanelReadOption::ShowOption(std::shared_ptr<MsgUIOption> option, ResLoader* resLoader) {
    if (!PanelOption) FindParts();
    // Kept beyond this call because CommitOption reads the chapter and item ids from it when a
    // button is clicked.
    mMsg = std::move(option);
    node()->SetActive(true);
    if (!mMsg || !mMsg->Con || !PanelOption) return;
    const JConInfo& con = *mMsg->Con;
    Eng::Ref<PanelReadOption> self(this);

    // An optime of 0 or less means a choice without a time limit: no countdown view and no
    // automatic commit.
    if (PanelCountDown) PanelCountDown->SetActive(con.optime > 0);
    if (con.optime > 0 && mIvProgress) {
        // The fill goes from 0 to 1 in optime seconds; with optime 10 it stands at 0.4 after 4
        // seconds.
        mIvProgress->SetFillAmount(0);
        Eng::Ref<Eng::Image> progress(mIvProgress);
        Eng::Tween::To([progress] { return progress ? progress->fillAmount : 1.0f; },
                       [progress](float v) {
                           if (progress) progress->SetFillAmount(v);
                       },
                       1.0f, static_cast<float>(con.optime))
            ->SetEase(Eng::Ease::Linear)  // the bar fills at the pace of the clock
            ->SetId(CountDownId())
            ->OnComplete([self] {
                PanelReadOption* p = self.Get();
                if (!p || !p->PanelOption) return;
                JLog::Log(COUNTDOWN_LOG, TAG);
                // Clicks the first live button and stops there. Going through onClick gives the
                // same path and cool-down as a tap.
                for (Eng::Node* child : p->PanelOption->Children()) {
                    // A destroyed button can still be among the children while its removal is
                    // pending, so it must not be taken for the first option.
                    if (child->IsDestroyPending()) continue;
                    if (auto* button = child->GetComponentInChildren<Eng::Button>(true)) {
                        button->onClick->Invoke();
                        return;
                    }
                }
            });
    }

    // Buttons of an earlier choice must go first, or they would stand beside the new ones and
    // still commit their old options.
    RemoveButtons();
    auto& templates = Eng::TemplateLibrary::Instance();
    for (const auto& opt : con.optionlist) {
        if (!opt) continue;
        auto made = templates.Instantiate(OPTION_TEMPLATE, PanelOption);
        if (!made.ok()) {
            JLog::E(made.error(), TAG);
            // Each option uses the same template, so after one failure the rest are not tried.
            break;
        }
        Eng::Node* item = made.value();
        item->Transform().SetLocalPosition(Eng::Vec3{0, 0, 0});
        item->Transform().SetLocalRotation(Eng::Vec3{0, 0, 0});
        item->Transform().SetLocalScale(Eng::Vec3{1, 1, 1});
        if (auto* text = item->GetComponentInChildren<Eng::Text>(true)) text->SetText(opt->title);
        auto* button = item->GetComponent<Eng::Button>();
        // The listener holds its own copy of the option, so a later click does not depend on the
        // item's option list.
        JOption chosen = *opt;
        ExtUtils::AddListenerWithCD(
            button,
            [self, chosen] {
                if (PanelReadOption* p = self.Get()) p->CommitOption(chosen);
            },
            CLICK_CD);
    }

    // Entry: the buttons rise 50 units and fade in together.
    Eng::Ref<Eng::Node> panel(PanelOption);
    Eng::Ref<Eng::CanvasGroup> group(mCgOption);
    Eng::Vec2 pos = PanelOption->Transform().AnchoredPosition();
    // Only y is animated, from ENTRY_Y to 0; x stays as the layout has it.
    PanelOption->Transform().SetAnchoredPosition(Eng::Vec2{pos.x, ENTRY_Y});
    if (mCgOption) mCgOption->alpha = 0;
    auto rise = Eng::Tween::To([panel] { return panel ? panel->Transform().AnchoredPosition().y : 0.0f; },
                               [panel](float y) {
                                   if (panel) {
                                       Eng::Vec2 p = panel->Transform().AnchoredPosition();
                                       panel->Transform().SetAnchoredPosition(Eng::Vec2{p.x, y});
                                   }
                               },
                               0.0f, ENTRY_TIME);
    auto fade = Eng::Tween::To([group] { return group ? group->alpha : 1.0f; },
                               [group](float a) {
                                   if (group) group->alpha = a;
                               },
                               1.0f, ENTRY_TIME);
    // Rise and fade share one sequence and one id, so KillTweens stops both together.
    Eng::Tween::Sequence()->Append(rise)->Join(fade)->SetId(SequenceId());
}

void PanelReadOption::CommitOption(const JOption& option) {
    if (!mMsg || !mMsg->Con) return;
    const int chapterId = mMsg->ChapterId;
    const int conId = mMsg->Con->conid;
    Eng::Ref<PanelReadOption> self(this);
    // The builder captures the local ids and the option by reference, so Request must run it
    // before this method returns. The reply handlers run later and hold a Ref instead.
    Request(Api::CommitOption, [&](MsgNetHttp& req) {
        req.AddBussionInfo("chapterid", chapterId)
            .AddBussionInfo("conid", conId)
            .AddBussionInfo("opid", option.opid)
            .SetActionSuc<JOptionResult>(
                [self](std::shared_ptr<JOptionResult> result) {
                    PanelReadOption* p = self.Get();
                    // If the element is gone when the answer arrives, the result is dropped and no
                    // message goes out.
                    if (!p) return;
                    UIMsg msg(EventUI::CommitOptionResult, result);
                    // Sent while the element is still active; hiding comes afterwards.
                    MsgCenter::Instance().SendMsg(msg);
                    p->node()->SetActive(false);
                },
                true)
            .SetActionFail([self](int code, const std::string& msg) {
                // The options stay: the player may tap again (or the countdown commits).
                if (self) ShowErrorToast(code, msg);
            });
    });
    // Logged for each attempt without waiting for the answer, so a commit that fails and is tapped
    // again is logged twice.
    Ana::OnEvent(EventAna::EVENT_CHOOSE_OPTION, {{EventAna::PROPERTY_CHAPTERID, std::to_string(chapterId)},
                                                 {EventAna::PROPERTY_CONID, std::to_string(conId)},
                                                 {EventAna::PROPERTY_OPID, std::to_string(option.opid)}});
}

}  // namespace Qel
