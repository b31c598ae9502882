// UIReadPanel: backgrounds (pictures, the looping video, plain black), their zoom and pan,
// the screen adaptation, and the weather (overlays and camera filters).
#include <cmath>
#include <filesystem>
#include <string>

#include "engine/core/tween/Tween.h"
#include "engine/gfx/Texture.h"
#include "engine/media/VideoPlayer.h"
#include "engine/scene/CanvasGroup.h"
#include "engine/scene/Node.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/images/RawImage.h"
#include "src/core/JLog.h"
#include "src/reading/CameraEffectManager.h"
#include "src/reading/ReadTweens.h"
#include "src/reading/UIReadPanel.h"
#include "src/res/ResFileLookup.h"
#include "src/res/ResQFCacheFileHelper.h"

namespace Qel {

namespace {

// Turns an item's background and weather settings into what the panel draws behind the text.
// HandlerBackScene picks a plain colour, a picture or a video; pictures and plain colours go
// through ChangeBgTexture, which swaps between two stacked images and then starts the zoom or pan.
// mPreBGPath remembers the background in force and mBgRequest numbers the requests, so late loads
// can be dropped. BGNormalScale feeds the scale and offset sums, so AutoAdapterBack has to run
// before the first picture is placed. HandlerWeather switches overlays and camera effects, with
// mOpenWeather holding what must be cleared next.
constexpr const char* TAG = "UIReadPanel";
// As a bgfile value it means "keep the background already in force"; no file of this name is
// loaded.
constexpr const char* FOLLOW = "follow";
constexpr Eng::Color CLEAR_BLACK{0, 0, 0, 0};

// The size test comes first because s.size() - suffix.size() is unsigned and would wrap round for
// a string shorter than the suffix.
bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Decided by the name's ending alone and case-sensitive: a file ending in ".MP4" would take the
// picture path.
bool IsVideo(const std::string& file) {
    return EndsWith(file, ".mp4");
}

// Accepts null because FindBackViews leaves a view null when the template lacks it.
void SetActive(Eng::Node* n, bool on) {
    if (n) n->SetActive(on);
}

}  // namespace

// [SECTION] Views

void UIReadPanel::FindBackViews() {
    Eng::Node* root = node();
    auto find = [root](const char* path) -> Eng::Node* {
        Eng::Node* n = root->Find(path);
        if (!n) JLog::E(std::string("阅读界面缺少视图: ") + path);
        return n;
    };
    if (Eng::Node* n = find("mIvBack")) mIvBack = n->GetComponent<Eng::RawImage>();
    if (Eng::Node* n = find("mIvFront")) mIvFront = n->GetComponent<Eng::RawImage>();
    // mVideoBack is not looked up here, so it has to be set before this method runs; otherwise
    // mVideoPlayer stays null and video backgrounds are skipped.
    if (mVideoBack) mVideoPlayer = mVideoBack->GetComponent<Eng::VideoPlayer>();
    SkyReadRain = find("SkyReadRain");
    SkyReadSnow = find("SkyReadSnow");
    SkyFog = find("SkyFog");
    SkyFogLarge = find("SkyFogLarge");
}

// Fades from whatever alpha the view has now, so a fade-out that interrupts a fade-in starts
// without a jump. The tween's id is the node's name, as with the two picture images, so the three
// names must differ: killing one id would otherwise stop another view's fade.
void UIReadPanel::FadeVideoView(float alpha, float duration, float delay) {
    if (!mVideoBack) return;
    auto* group = mVideoBack->GetComponent<Eng::CanvasGroup>();
    if (!group) return;
    const std::string id = mVideoBack->Name();
    Eng::TweenManager::Kill(id);
    Eng::Ref<Eng::CanvasGroup> g(group);
    Eng::Tween::To([g] { return g ? g->alpha : 0.0f; },
                   [g](float a) {
                       if (g) g->alpha = a;
                   },
                   alpha, duration)
        ->SetDelay(delay)
        ->SetId(id)
        ->SetLink(mVideoBack->LifeToken());
}

// Needs mVideoPlayer from FindBackViews. The callbacks hold a Ref and check it on each call, since
// the player may report after the panel has gone.
void UIReadPanel::BindBackVideo() {
    if (!mVideoPlayer) return;
    Eng::Ref<UIReadPanel> self(this);
    mVideoPlayer->onFirstFrameReady = [self] {
        UIReadPanel* p = self.Get();
        if (!p || !p->mVideoBack) return;
        // The player's texture is handed to the view at the first frame, before the fade-in
        // begins, so the view does not fade in without a picture.
        if (auto* view = p->mVideoBack->GetComponent<Eng::RawImage>())
            view->texture = p->mVideoPlayer->GetTexture();
        p->FadeVideoView(1, VIDEO_FADE_IN, VIDEO_FADE_DELAY);
    };
    mVideoPlayer->onError = [self](const std::string& message) {
        JLog::E("背景视频无法播放：" + message, TAG);
        if (UIReadPanel* p = self.Get()) p->FadeVideoView(0, VIDEO_FADE_OUT, 0);
    };
}

// Siblings are drawn in index order, so the higher index lies on top; the comparison makes sense
// while both images share one parent. With one image missing, the other is returned.
Eng::RawImage* UIReadPanel::CurrShowBack() const {
    if (!mIvBack || !mIvFront) return mIvBack ? mIvBack : mIvFront;
    return mIvFront->node()->SiblingIndex() > mIvBack->node()->SiblingIndex() ? mIvFront : mIvBack;
}

// Gives null when either image is missing, because the single one present already counts as shown.
Eng::RawImage* UIReadPanel::CurrHideBack() const {
    Eng::RawImage* shown = CurrShowBack();
    return shown == mIvBack ? mIvFront : mIvBack;
}

// [SECTION] Screen adaptation

void UIReadPanel::AutoAdapterBack() {
    const Eng::Vec2 size = node()->Transform().Size();
    const float W = size.x, H = size.y;
    // Every panel starts from the normal scale: the value is shared by all reading panels.
    BGNormalScale = 1.0f;
    // Applies to screens wider than 2:1 and comes down to W / (2H). For 2400 x 1000, H / W is
    // about 0.42, and 2400 / 111.1 / 18 gives 1.2; at exactly 2:1 the formula would give 1, so the
    // scale does not jump at the threshold.
    if (W > 0 && H / W < 0.5f) BGNormalScale = W / (H / 9) / 18;
    if (PanelBack)
        PanelBack->Transform().SetLocalScale(Eng::Vec3{BGNormalScale, BGNormalScale, BGNormalScale});
}

// [SECTION] Backgrounds

std::string UIReadPanel::BackVideoPath(const std::string& bgfile) {
    auto path = ResFileLookup::FindFilePath(bgfile);
    if (!path.ok()) {
        JLog::E("背景视频找不到：" + bgfile + "，" + path.error(), TAG);
        return "";
    }
    // The player is given a path on disk, so the lookup result must be a regular file. The
    // error_code overload reports a failed check as false instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path.value(), ec)) {
        JLog::E("背景视频找不到：" + bgfile, TAG);
        return "";
    }
    return path.value();
}

// An empty bgfile leaves everything as it is, and naming the file already in force is treated like
// "follow", so repeated items do not reload or fade again.
void UIReadPanel::HandlerBackScene(std::shared_ptr<JConInfo> item) {
    if (!item || !item->bginfo || item->bginfo->bgfile.empty()) return;
    // A copy: the record keeps what the story says when the item is shown again.
    auto bg = std::make_shared<JBginfo>(*item->bginfo);
    if (bg->bgfile == mPreBGPath) bg->bgfile = FOLLOW;
    if (bg->bgfile == FOLLOW) {
        // Shrink and move start from a scale or position that SetInitBgData sets, so the picture
        // has to pass through ChangeBgTexture again. With no background in force there is nothing
        // to restart.
        if (bg->showtype == eBGDynamicType::TYPE_SHRINK || bg->showtype == eBGDynamicType::TYPE_MOVE) {
            // Reload the current background to restart its animation.
            bg->bgfile = mPreBGPath;
            mPreBGPath.clear();
            if (bg->bgfile.empty()) return;
        } else {
            // Enlarge can run on from the image's present scale and position, so no reload is
            // needed; other types leave the background untouched.
            if (bg->showtype == eBGDynamicType::TYPE_ENLARGE) ShowBGAni(*bg);
            return;
        }
    }
    const std::string file = bg->bgfile;
    // These words name no file, so nothing is loaded. Raising mBgRequest still matters: a picture
    // requested earlier and arriving now would otherwise cover the plain background.
    if (file == "white" || file == "black" || file == "clear") {
        StopVideo();
        ++mBgRequest;
        ChangeBgTexture(nullptr, bg);
        return;
    }
    if (!IsVideo(file)) {
        StopVideo();
        // Taken as shown from the request on, so the same picture on the next items does
        // not start a second load and fade while the first is still arriving.
        mPreBGPath = file;
        // The callback keeps its own number. If picture A is request 5 and B becomes request 6
        // before A arrives, A's answer compares 5 with 6 and is dropped.
        const int request = ++mBgRequest;
        if (!mCacheHelper) return;
        Eng::Ref<UIReadPanel> self(this);
        mCacheHelper->TryGetTexture2D(file, [self, bg, request](std::shared_ptr<Eng::Texture> texture) {
            UIReadPanel* p = self.Get();
            // A later background was asked for meanwhile: this answer is stale.
            if (!p || request != p->mBgRequest || !texture) return;
            p->ChangeBgTexture(texture, bg);
        });
        return;
    }
    // The path is checked before anything changes on screen, so a missing video leaves the present
    // picture visible. Once it is found, the picture fades out, and the view fades in from
    // onFirstFrameReady.
    const std::string path = BackVideoPath(file);
    if (path.empty() || !mVideoPlayer) return;
    ++mBgRequest;
    if (Eng::RawImage* shown = CurrShowBack()) {
        const std::string id = shown->node()->Name();
        Eng::TweenManager::Kill(id);
        ReadTweens::ColorTo(shown, shown->color.WithAlpha(0), BG_FADE)->SetId(id);
    }
    mVideoPlayer->isLooping = true;
    mVideoPlayer->Play(path);
    mPreBGPath = file;
}

void UIReadPanel::StopVideo() {
    // A player that is still preparing is neither playing nor prepared but already has a path, so
    // the path is tested too; otherwise a video just requested could start after being stopped.
    if (!mVideoPlayer ||
        (!mVideoPlayer->IsPlaying() && !mVideoPlayer->IsPrepared() && mVideoPlayer->Path().empty()))
        return;
    JLog::I("停止视频", TAG);
    mVideoPlayer->Stop();
    FadeVideoView(0, VIDEO_FADE_OUT, 0);
}

// A cross-fade between the two images: the incoming one is placed and raised above the outgoing
// one, faded in, and then the outgoing one is emptied and hidden. The zoom and pan are killed
// first because they would keep moving an image that is being reset.
void UIReadPanel::ChangeBgTexture(std::shared_ptr<Eng::Texture> texture, std::shared_ptr<JBginfo> bginfo) {
    Eng::TweenManager::Kill(ZOOM_TWEEN_ID);
    Eng::TweenManager::Kill(PAN_TWEEN_ID);
    mPreBGPath = bginfo->bgfile;
    if (!mIvBack || !mIvFront) return;
    // After a finished swap one image is active, which identifies the outgoing one. If a swap was
    // interrupted both are active and mIvFront is taken as outgoing.
    Eng::RawImage* old = mIvFront->node()->ActiveSelf() ? mIvFront : mIvBack;
    Eng::RawImage* now = old == mIvFront ? mIvBack : mIvFront;
    Eng::TweenManager::Kill(old->node()->Name());
    Eng::TweenManager::Kill(now->node()->Name());
    SetInitBgData(now, *bginfo);

    now->node()->SetActive(true);
    // Taking the old image's index pushes that one down: with indices 0 and 1, the incoming image
    // moves to 1 and the other to 0. CurrShowBack then returns the incoming image, which the
    // animation in done relies on.
    if (now->node()->SiblingIndex() < old->node()->SiblingIndex())
        now->node()->SetSiblingIndex(old->node()->SiblingIndex());
    now->texture = texture;
    const Eng::Color target = texture ? Eng::Color{1, 1, 1, 1} : Eng::Color{0, 0, 0, 1};
    Eng::Ref<UIReadPanel> self(this);
    Eng::Ref<Eng::RawImage> oldRef(old), nowRef(now);
    // Runs after the fade, as the outgoing image must stay visible beneath the incoming one until
    // that is opaque. Dropping its texture releases this image's hold on it.
    auto done = [self, oldRef, nowRef, bginfo] {
        UIReadPanel* p = self.Get();
        if (!p) return;
        if (Eng::RawImage* o = oldRef.Get(); o && o != nowRef.Get()) {
            o->texture.reset();
            o->SetColor(CLEAR_BLACK);
            o->node()->SetActive(false);
        }
        p->ShowBGAni(*bginfo);
    };
    // Fast reading skips the fade and finishes the swap at once, so the animation starts in the
    // same call.
    if (mReadState == eReadingState::Fast) {
        now->SetColor(target);
        done();
    } else {
        now->SetColor(target.WithAlpha(0));
        ReadTweens::ColorTo(now, target, BG_FADE)->SetId(now->node()->Name())->OnComplete(done);
    }
}

// Writes the adjusted start scale back into bginfo, where ShowBGAni and MoveScene read it later.
// HandlerBackScene passes a copy, so the story record keeps its own value.
void UIReadPanel::SetInitBgData(Eng::RawImage* image, JBginfo& bginfo) {
    float s = bginfo.initrate;
    if (s == 1 || s == 0) {
        s = BGNormalScale;
        bginfo.initrate = s;
    } else if (s > BGNormalScale) {
        // Adds the wide-screen surplus so the overhang stays the same: with BGNormalScale 1.2, an
        // initrate of 1.5 becomes 1.7, still 0.5 above normal.
        s = s + BGNormalScale - 1;
        bginfo.initrate = s;
    }
    Eng::RectTransform& t = image->node()->Transform();
    t.SetLocalScale(Eng::Vec3{s, s, s});
    if (bginfo.showtype != eBGDynamicType::TYPE_MOVE) {
        t.SetLocalPosition(Eng::Vec3{0, 0, 0});
        return;
    }
    const Eng::Vec2 size = t.Size();
    // Half of the extra width, cut to whole units: a start scale 0.5 above normal on a 1920 wide
    // image gives 480. The image starts displaced by this much, opposite to the direction of the
    // pan.
    const float dx = static_cast<float>(static_cast<int>((bginfo.initrate - BGNormalScale) * size.x * 0.5f));
    const float dy = static_cast<float>(static_cast<int>((bginfo.initrate - BGNormalScale) * size.y * 0.5f));
    Eng::Vec3 p = t.LocalPosition();
    switch (bginfo.moveto) {
        case eMoveDirect::RIGHT:
            p.x = -dx;
            break;
        case eMoveDirect::LEFT:
            p.x = dx;
            break;
        case eMoveDirect::UP:
            p.y = -dy;
            break;
        case eMoveDirect::DOWN:
            p.y = dy;
            break;
        default:
            return;
    }
    t.SetLocalPosition(p);
}

void UIReadPanel::ShowBGAni(const JBginfo& bginfo) {
    switch (bginfo.showtype) {
        case eBGDynamicType::TYPE_ENLARGE:
        case eBGDynamicType::TYPE_SHRINK:
            // When enlarge continues on the present picture, initrate has not been through
            // SetInitBgData and may be 0, hence the fallback to 1.
            ScaleScene(static_cast<float>(bginfo.foucsX()), static_cast<float>(bginfo.foucsY()), bginfo.rate,
                       bginfo.initrate > 0 ? bginfo.initrate : 1.0f, bginfo.time);
            break;
        case eBGDynamicType::TYPE_MOVE:
            MoveScene(bginfo);
            break;
        default:
            break;
    }
}

// Scale and position run joined over the same time, so they end together. The zoom has one fixed
// id, and killing it first keeps two zooms from pulling at the image.
void UIReadPanel::ScaleScene(float x, float y, float scale, float initRate, float time) {
    Eng::RawImage* image = CurrShowBack();
    if (!image) return;
    // A target no larger than an enlarged start means zooming back to normal: from 1.5 with rate
    // 1.2 the target becomes 1, so S is BGNormalScale.
    const float target = (scale <= initRate && initRate > 1) ? 1.0f : scale;
    const float S = target * BGNormalScale;
    // The shift grows with the final scale: S of 1.5 and a focus value of 200 give 100, while S of
    // 1 gives no shift.
    const float tx = x == 0 ? 0.0f : (S - 1) * std::fabs(x);
    const float ty = y == 0 ? 0.0f : (S - 1) * std::fabs(y);
    JLog::I(image->node()->Name() + "开始缩放：" + std::to_string(S) + "," + std::to_string(tx) + "," +
                std::to_string(ty) + "," + std::to_string(time),
            TAG);
    Eng::TweenManager::Kill(ZOOM_TWEEN_ID);
    Eng::Node* n = image->node();
    Eng::Tween::Sequence()
        ->Append(ReadTweens::ScaleTo(n, Eng::Vec3{S, S, S}, time))
        ->Join(ReadTweens::LocalMoveTo(n, Eng::Vec3{tx, ty, 0}, time))
        ->OnComplete([] { JLog::I("缩放完毕", TAG); })
        ->SetId(ZOOM_TWEEN_ID)
        ->SetLink(n->LifeToken());
}

// Pans to one side and then to the other, each leg taking bginfo.time. The Yoyo loop plays the
// pair backwards on every second pass, so the image turns round without jumping back.
void UIReadPanel::MoveScene(const JBginfo& bginfo) {
    Eng::RawImage* image = CurrShowBack();
    if (!image) return;
    Eng::Node* n = image->node();
    // The scale that sets the pan's reach: rate when it is above 1, otherwise the start scale
    // SetInitBgData left in initrate.
    const float a = bginfo.rate > 1 ? bginfo.rate : bginfo.initrate;
    const Eng::Vec2 size = n->Transform().Size();
    const float dx = static_cast<float>(static_cast<int>((a - BGNormalScale) * size.x * 0.5f));
    const float dy = static_cast<float>(static_cast<int>((a - BGNormalScale) * size.y * 0.5f));
    const Eng::Vec3 p = n->Transform().LocalPosition();
    Eng::Vec3 first = p, second = p;
    switch (bginfo.moveto) {
        case eMoveDirect::RIGHT:
            first.x = dx, second.x = -dx;
            break;
        case eMoveDirect::LEFT:
            first.x = -dx, second.x = dx;
            break;
        case eMoveDirect::UP:
            first.y = dy, second.y = -dy;
            break;
        case eMoveDirect::DOWN:
            first.y = -dy, second.y = dy;
            break;
        default:
            return;
    }
    Eng::TweenManager::Kill(PAN_TWEEN_ID);
    Eng::Tween::Sequence()
        ->Append(ReadTweens::LocalMoveTo(n, first, bginfo.time))
        ->Append(ReadTweens::LocalMoveTo(n, second, bginfo.time))
        ->SetLoops(-1, Eng::LoopType::Yoyo)
        ->SetId(PAN_TWEEN_ID)
        ->SetLink(n->LifeToken());
}

// Keeps the picture when the next item names no background, says "follow" or repeats the current
// file. For a different background, or when no item follows, the shown image turns transparent at
// once.
void UIReadPanel::CheckClearNextBack() {
    if (mNextConInfo) {
        const std::string next = mNextConInfo->bginfo ? mNextConInfo->bginfo->bgfile : "";
        if (next.empty() || next == FOLLOW || next == mPreBGPath) return;
    }
    JLog::I("清空背景");
    if (Eng::RawImage* shown = CurrShowBack()) {
        // A fade still running would write its own colour over the cleared one.
        Eng::TweenManager::Kill(shown->node()->Name());
        shown->SetColor(CLEAR_BLACK);
    }
}

// [SECTION] Weather

void UIReadPanel::HandlerWeather(std::shared_ptr<JConInfo> item) {
    // The new weather is switched on before the old is cleared, and the early returns below exist
    // to skip that clearing. An item without skyinfo ends the weather; to carry it on, an item has
    // to say TYPE_FOLLOW.
    if (item->skyinfo)
        ShowWeather(item->skyinfo->skyid);
    else
        ShowWeather(std::nullopt);
    if (item->skyinfo) {
        const eWeatherType sky = item->skyinfo->skyid;
        if (sky == eWeatherType::TYPE_FOLLOW) return;
        // Clearing here would switch off the very weather that ShowWeather has just turned on.
        if (static_cast<int>(sky) > 0 && sky == mOpenWeather) {
            JLog::I("天气相等，不清除");
            return;
        }
        // Gray and gray fog differ by the large fog overlay, which ShowWeather has already turned
        // on, so just the record changes.
        if (sky == eWeatherType::TYPE_GRAY_FOG && mOpenWeather == eWeatherType::TYPE_GRAY) {
            mOpenWeather = sky;
            return;
        }
        // The way back: the overlay goes off by itself, and ClearWeather is not called, so the
        // camera effect is not closed.
        if (sky == eWeatherType::TYPE_GRAY && mOpenWeather == eWeatherType::TYPE_GRAY_FOG) {
            SetActive(SkyFogLarge, false);
            mOpenWeather = sky;
            return;
        }
    }
    ClearWeather(mOpenWeather);
    mOpenWeather = item->skyinfo ? item->skyinfo->skyid : eWeatherType::TYPE_NULL;
}

void UIReadPanel::ShowWeather(std::optional<eWeatherType> weather) {
    // Clears what mOpenWeather names but leaves the field itself alone; HandlerWeather updates it
    // afterwards.
    if (!weather || *weather == eWeatherType::TYPE_CLEAR) {
        ClearWeather(mOpenWeather);
        return;
    }
    switch (*weather) {
        case eWeatherType::TYPE_SNOW:
            SetActive(SkyReadSnow, true);
            break;
        case eWeatherType::TYPE_RAIN:
            SetActive(SkyReadRain, true);
            break;
        case eWeatherType::TYPE_FOG:
            SetActive(SkyFog, true);
            break;
        case eWeatherType::TYPE_FOG_LARGE:
            SetActive(SkyFogLarge, true);
            break;
        // Combines an overlay with a camera effect. Types without a case here go to the camera
        // effects alone.
        case eWeatherType::TYPE_GRAY_FOG:
            SetActive(SkyFogLarge, true);
            CameraEffectManager::Instance().OpenEffect(*weather);
            break;
        default:
            CameraEffectManager::Instance().OpenEffect(*weather);
            break;
    }
}

// Mirrors ShowWeather case by case, so a weather type with its own overlay needs a case in both,
// or the overlay would stay on.
void UIReadPanel::ClearWeather(eWeatherType weather) {
    switch (weather) {
        case eWeatherType::TYPE_SNOW:
            SetActive(SkyReadSnow, false);
            break;
        case eWeatherType::TYPE_RAIN:
            SetActive(SkyReadRain, false);
            break;
        case eWeatherType::TYPE_FOG:
            SetActive(SkyFog, false);
            break;
        case eWeatherType::TYPE_FOG_LARGE:
            SetActive(SkyFogLarge, false);
            break;
        case eWeatherType::TYPE_GRAY_FOG:
            SetActive(SkyFogLarge, false);
            CameraEffectManager::Instance().CloseEffect(weather);
            break;
        default:
            CameraEffectManager::Instance().CloseEffect(weather);
            break;
    }
}

}  // namespace Qel
