// UIPhonePanel: the phone's modes, the message sound and the unlock hand-over.
#include "src/games/phone/UIPhonePanel.h"

#include "engine/media/Audio.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/ui/images/Image.h"
#include "src/core/JLog.h"
#include "src/games/phone/PanelCall.h"
#include "src/games/phone/PanelLock.h"
#include "src/games/phone/PanelWechatCont.h"
#include "src/res/framework/Res.h"
#include "src/res/framework/ResLoader.h"

namespace Qel {

// Opens the phone in chat or call mode and routes messages to the screen that should show them.
// OnInit finds the child panels, attaches and binds their components, hides the call and chat
// parts, then lets the opener's mode decide what appears. Chat messages go through ShowWechat,
// which hands them to the lock screen or, by way of ShowCont, to the conversation. Closing and
// destroying share Release, which returns the sound and the avatars.
void UIPhonePanel::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    mDataHolder.Set(data);
    Eng::Node* n = node();
    mIvBack = n->Find<Eng::Image>("mIvBack");
    if (Eng::Node* call = n->Find("PanelCall")) {
        mPanelCall = call->AddComponent<PanelCall>();
        mPanelCall->Bind();
    }
    PanelWechat = n->Find("PanelWechat");
    if (Eng::Node* lock = n->Find("PanelLock")) {
        mPanelLock = lock->AddComponent<PanelLock>();
        mPanelLock->Bind();
    }
    if (Eng::Node* cont = n->Find("PanelWechatCont")) {
        mPanelWechatCont = cont->AddComponent<PanelWechatCont>();
        mPanelWechatCont->Bind();
    }
    if (mPanelCall) mPanelCall->node()->SetActive(false);
    if (PanelWechat) PanelWechat->SetActive(false);

    const UIPhonePanelData& d = mData();
    switch (d.Mode) {
        case ePhoneMode::Wechat:
            PlayWechatSound();
            if (mIvBack) mIvBack->raycastTarget = true;
            ShowWechat(d.ConInfo);
            break;
        case ePhoneMode::Call:
            // The dialogue goes on in the reading panel: the phone moves aside, small.
            if (Eng::Node* phone = n->Find("Phone")) {
                phone->Transform().SetAnchoredPosition(CALL_POSITION);
                phone->Transform().SetLocalScale({CALL_SCALE, CALL_SCALE, 1});
            }
            if (mPanelCall) mPanelCall->ShowData(d.ConInfo);
            break;
    }
}

// The loader is allocated once and kept for reuse until Release. A failed load is only logged, so
// the chat still opens, just without a sound.
void UIPhonePanel::PlayWechatSound() {
    if (!mSoundLoader) mSoundLoader = ResLoader::Allocate();
    std::shared_ptr<Res> res = mSoundLoader->LoadSync(SOUND_WECHAT);
    mSoundWechat = res ? res->AssetAs<Eng::AudioClip>() : nullptr;
    if (!mSoundWechat) {
        JLog::E(NO_SOUND, Name);
        return;
    }
    Eng::Audio::PlaySound(mSoundWechat, 1.0f, false);
}

void UIPhonePanel::ShowWechat(std::shared_ptr<JConInfo> conInfo) {
    if (mPanelCall) mPanelCall->node()->SetActive(false);
    if (PanelWechat) PanelWechat->SetActive(true);
    // The lock appears only for a non-null message with FirstShowCon set, and only if the lock
    // panel was found. Anything else hides the lock and goes straight to the conversation, even if
    // the lock was still showing.
    if (!conInfo || !conInfo->FirstShowCon || !mPanelLock) {
        if (mPanelLock) mPanelLock->node()->SetActive(false);
        ShowCont(std::move(conInfo));
        return;
    }
    if (mPanelWechatCont) mPanelWechatCont->node()->SetActive(false);
    Eng::Ref<UIPhonePanel> self(this);
    // The message travels through the lock and comes back in this callback, which drops the
    // backdrop's touches and hides the lock before the conversation gets it.
    mPanelLock->ShowData(std::move(conInfo), [self](std::shared_ptr<JConInfo> message) {
        UIPhonePanel* p = self.Get();
        if (!p) return;
        if (p->mIvBack) p->mIvBack->raycastTarget = false;
        if (p->mPanelLock) p->mPanelLock->node()->SetActive(false);
        p->ShowCont(std::move(message));
    });
}

void UIPhonePanel::ShowCont(std::shared_ptr<JConInfo> conInfo) {
    if (mPanelWechatCont) mPanelWechatCont->ShowData(std::move(conInfo));
}

// Runs from both OnClose and OnDestroy, so it must stand being called twice: the loader is reset
// after recycling, and a second pass skips it. The clip reference is dropped before its loader is
// recycled.
void UIPhonePanel::Release() {
    if (mPanelWechatCont) mPanelWechatCont->Release();
    mSoundWechat.reset();
    if (mSoundLoader) mSoundLoader->Recycle2Cache();
    mSoundLoader.reset();
}

void UIPhonePanel::OnClose() {
    Release();
    UIAniPanel::OnClose();
}

void UIPhonePanel::OnDestroy() {
    Release();
    UIAniPanel::OnDestroy();
}

}  // namespace Qel
