// UIPropPanel: the picture, the collect request and its tip, the guarded close button.
#include "src/explore/panorama/UIPropPanel.h"

#include "engine/core/tween/Tween.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Text.h"
#include "engine/ui/images/RawImage.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/JLog.h"
#include "src/core/shell/ShellUI.h"
#include "src/data/JPanoramaPropInfo.h"
#include "src/net/Api.h"
#include "src/res/Texture2DRes.h"
#include "src/res/framework/Res.h"
#include "src/res/framework/ResLoader.h"

namespace Qel {

namespace {
// Shows one prop's picture, name and text, and reports it as collected when the opener allows
// that. OnInit stores the data and fills the view, then OnOpen may send the collect request, whose
// success runs the opener's CollectAction and the unlock tip. The close button starts to work only
// some time after the blurred backdrop has arrived. Delayed work checks that the panel still
// exists.
constexpr const char* TAG = "UIPropPanel";
}

void UIPropPanel::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    UIBlurPanel::OnInit(data);
    // The data must be stored before ShowInfo below, because mData() reads it from this holder.
    mDataHolder.Set(data);
    need_blur_bg = true;
    mBtnClose = node()->Find<Eng::Button>("mBtnClose");
    mIvPic = node()->Find<Eng::RawImage>("mIvPic");
    mTvName = node()->Find<Eng::Text>("mTvName");
    mTvIntro = node()->Find<Eng::Text>("mTvIntro");
    PanelUnlock = node()->Find("PanelUnlock");
    PanelUnlockTip = node()->Find("PanelUnlockTip");
    mTvUnlock = node()->Find<Eng::Text>("mTvUnlock");
    if (PanelUnlock) PanelUnlock->SetActive(false);
    ShowInfo(mData().propInfo);
}

void UIPropPanel::OnOpen(std::shared_ptr<Eng::UIPanelData> data) {
    UIBlurPanel::OnOpen(data);
    // Both must agree: a subclass can rule collecting out through MayCollect, whatever the data
    // says.
    if (MayCollect() && mData().CanCollect) Collect();
}

void UIPropPanel::OnShow() {
    ShowBlur();
    UIBlurPanel::OnShow();
}

void UIPropPanel::SetBlurImage(std::shared_ptr<Eng::RenderTexture> rt) {
    UIBlurPanel::SetBlurImage(std::move(rt));
    Eng::Ref<UIPropPanel> self(this);
    // The close listener is added CLOSE_GUARD seconds after the backdrop is set, so an early tap
    // cannot close the panel. mCloseBound keeps a second backdrop from adding a second listener,
    // which would call Close twice per tap.
    Eng::Tween::DelayedCall(CLOSE_GUARD, [self] {
        UIPropPanel* p = self.Get();
        if (!p || p->mCloseBound || !p->mBtnClose) return;
        p->mCloseBound = true;
        p->mBtnClose->onClick->AddListener([self] {
            if (UIPropPanel* q = self.Get()) q->Close();
        });
    });
}

void UIPropPanel::ShowInfo(const std::shared_ptr<JPanoramaPropInfo>& propInfo) {
    if (!propInfo) return;
    if (propInfo->showimg.empty()) {
        JLog::E("道具" + std::to_string(propInfo->proid) + "道具大图为空", TAG);
    } else {
        if (!mLoader) mLoader = ResLoader::Allocate();
        // The picture starts fully transparent so that no empty frame shows while loading; the
        // tween below fades it in.
        if (mIvPic) mIvPic->SetColor(mIvPic->color.WithAlpha(0));
        Eng::Ref<UIPropPanel> self(this);
        mLoader->Add2Load(Texture2DRes::Tag + propInfo->showimg, [self](bool ok, Res& res) {
            UIPropPanel* p = self.Get();
            auto tex = ok ? res.AssetAs<Eng::Texture>() : nullptr;
            // The load can finish after the panel was closed or destroyed, and a failed load has
            // no texture. In each case the image stays transparent.
            if (!p || p->IsClosed() || !tex || !p->mIvPic) return;
            p->mIvPic->texture = tex;
            p->mIvPic->SetNativeSize();
            Eng::Ref<Eng::RawImage> image(p->mIvPic);
            // Once the image is gone the getter returns the end value, so nothing is left to fade.
            Eng::Tween::To([image] { return image ? image->color.a : 1.0f; },
                           [image](float a) {
                               if (image) image->SetColor(image->color.WithAlpha(a));
                           },
                           1.0f, PICTURE_FADE);
        });
        mLoader->LoadAsync();
    }
    if (mTvName) mTvName->SetText(propInfo->title);
    if (mTvIntro) mTvIntro->SetText(propInfo->intro);
}

void UIPropPanel::Collect() {
    auto prop = mData().propInfo;
    if (!prop) return;
    // The mask stays up until the finish callback hides it. That callback captures nothing, so it
    // works even if the panel has been destroyed meanwhile.
    ShowMask();
    Eng::Ref<UIPropPanel> self(this);
    Request(Api::CMD_COLLECT_PROP, [&](MsgNetHttp& msg) {
        msg.AddBussionInfo("sceneid", prop->sceneid);
        msg.AddBussionInfo("proid", prop->proid);
        msg.SetAutoRetry(COLLECT_RETRIES);
        msg.SetActionSuc<void>(
            [self, prop](std::shared_ptr<void>) {
                UIPropPanel* p = self.Get();
                if (!p) return;
                // The opener's action runs before the tip, so the prop is already archived locally
                // when the tip appears.
                if (p->mData().CollectAction) p->mData().CollectAction(prop);
                p->ShowCollectSucTip();
            },
            false);
        msg.SetActionFail([](int code, const std::string&) {
            JLog::E("收集失败:" + std::to_string(code), TAG);
            ShowToast("收集道具失败:" + std::to_string(code), 1.5f);
        });
        msg.SetActionFinish([] { HideMask(); });
    });
}

void UIPropPanel::ShowCollectSucTip() {
    auto prop = mData().propInfo;
    if (mTvUnlock && prop) mTvUnlock->SetText("解锁档案： " + prop->title);
    if (!PanelUnlock || !PanelUnlockTip) return;
    PanelUnlock->SetActive(true);
    // The tip is put at its hidden height first, so every showing starts from the same place. The
    // sequence then slides it in, holds it for TIP_STAY, slides it out and switches the frame off.
    PanelUnlockTip->Transform().SetAnchoredPosition(Eng::Vec2{0, TIP_HIDDEN_Y});
    Eng::Ref<Eng::Node> tip(PanelUnlockTip), frame(PanelUnlock);
    auto moveTo = [tip](float y) {
        return Eng::Tween::To([tip] { return tip ? tip->Transform().AnchoredPosition().y : 0.0f; },
                              [tip](float v) {
                                  if (tip) tip->Transform().SetAnchoredPosition(Eng::Vec2{0, v});
                              },
                              y, TIP_MOVE);
    };
    Eng::Tween::Sequence()
        ->Append(moveTo(TIP_SHOWN_Y))
        ->AppendInterval(TIP_STAY)
        ->Append(moveTo(TIP_HIDDEN_Y))
        ->AppendCallback([frame] {
            if (frame) frame->SetActive(false);
        });
}

void UIPropPanel::OnClose() {
    if (mLoader) mLoader->Recycle2Cache();
    mLoader.reset();
    UIBlurPanel::OnClose();
}

void UIPropPanel::OnDestroy() {
    // Covers a panel destroyed without being closed. After OnClose the loader is already null, so
    // it is not recycled twice.
    if (mLoader) mLoader->Recycle2Cache();
    mLoader.reset();
    UIBlurPanel::OnDestroy();
}

}  // namespace Qel
