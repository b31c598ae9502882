// PanoramaGameRoot: opening a scene, the picture step, the scene fill, placing and
// removing props, the click entry, the walk-towards animation, leaving and switching.
//
// Index:
//   [SECTION] Setting up the root
//   [SECTION] Opening a scene
//   [SECTION] Placing props
//   [SECTION] The click entry
//   [SECTION] Chapters, walking, leaving, switching
#include "src/explore/panorama/PanoramaGameRoot.h"

#include <algorithm>
#include <cmath>
#include <glm/mat4x4.hpp>

#include "engine/core/Math.h"
#include "engine/core/tween/Tween.h"
#include "engine/gfx/3d/BoxCollider.h"
#include "engine/gfx/3d/Camera3D.h"
#include "engine/gfx/3d/Mesh.h"
#include "engine/gfx/3d/MeshRenderer.h"
#include "engine/gfx/3d/SpriteRenderer.h"
#include "engine/gfx/3d/Viewport3D.h"
#include "engine/gfx/Texture.h"
#include "engine/media/Audio.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/scene/events/EventHandlers.h"
#include "engine/ui/images/SpriteSheetAnimation.h"
#include "src/core/EventBus.h"
#include "src/core/EventUI.h"
#include "src/core/GlobalGameData.h"
#include "src/core/JLog.h"
#include "src/core/MsgCenter.h"
#include "src/core/QelUtils.h"
#include "src/core/SPUtils.h"
#include "src/core/UIManager.h"
#include "src/core/panels/UIGuidePanelData.h"
#include "src/core/panels/UIPropPanelData.h"
#include "src/core/panels/UITransitionPanelData.h"
#include "src/core/shell/ShellUI.h"
#include "src/data/JPanoramaInfo.h"
#include "src/data/JPanoramaPropInfo.h"
#include "src/data/RecordJson.h"
#include "src/explore/panorama/ItemPanoramaProp.h"
#include "src/explore/panorama/PanoramaCamera.h"
#include "src/res/AudioClipRes.h"
#include "src/res/Texture2DRes.h"
#include "src/res/framework/Res.h"
#include "src/res/framework/ResLoader.h"
#include "src/res/media/QelAudio.h"
#include "src/res/media/QelAudioUtils.h"

namespace Qel {

namespace {

constexpr const char* TAG = "PanoramaGameRoot";
constexpr const char* SP_FIRST_PANORAMA = "sp_first_panorama";

// Sends a placed prop's clicks to the root.
class PanoramaPropClick : public Eng::Component, public Eng::IPointerClickHandler {
public:
    std::function<void()> onClick;  // the root's click entry for this prop
    void OnPointerClick(Eng::PointerEventData&) override {
        if (onClick) onClick();
    }
};

// Matches by proid rather than by pointer, and skips null entries.
bool Contains(const std::vector<PropPtr>& list, int proid) {
    return std::any_of(list.begin(), list.end(),
                       [proid](const PropPtr& p) { return p && p->proid == proid; });
}

// Children already marked for destruction do not count, so a marker destroyed earlier in the same
// click is treated as gone at once.
bool HasLiveChild(const Eng::Node* n) {
    for (int i = 0; i < n->ChildCount(); ++i)
        if (!n->Child(i)->IsDestroyPending()) return true;
    return false;
}

// Null while the game data maps are not available; callers test for it before looking up a record.
const MapContainer<JPanoramaPropInfo>* Props() {
    JGameDataMaps* maps = GlobalGameData::MapsData();
    return maps ? &maps->PropContainer() : nullptr;
}

}  // namespace

// [SECTION] Setting up the root

void PanoramaGameRoot::Awake() {
    IOCViewController::Awake();
    loader = ResLoader::Allocate();
    BuildView();
    mPanelToolbar = node()->Find("PanelToolbar");
    ContentList = node()->Find("ContentList");
    if (mPanelToolbar) mPanelToolbar->SetActive(false);
    // The bus handlers hold a Ref instead of the bare pointer, so an event that arrives after the
    // root is gone finds null and does nothing.
    Eng::Ref<PanoramaGameRoot> self(this);
    mBus.Add(
        EventUI::HideReadByPanorama,
        [self](int key, const EventBus::Params&) {
            if (auto* p = self.Get()) p->ProcessQEvent(key);
        },
        LifeToken());
    mBus.Add(
        EventUI::LeavePanorama,
        [self](int key, const EventBus::Params&) {
            if (auto* p = self.Get()) p->ProcessQEvent(key);
        },
        LifeToken());
}

// Builds both picture surfaces, the sphere and the flat sprite, once. SetSceneMode later switches
// between them, so changing scenes needs no new view or camera.
void PanoramaGameRoot::BuildView() {
    Eng::Node* view = node()->CreateChild("mView");
    view->SetAsFirstSibling();  // behind the toolbar
    view->Transform().SetAnchors(Eng::Vec2{0, 0}, Eng::Vec2{1, 1});
    view->Transform().SetSizeDelta(Eng::Vec2{0, 0});
    mView = view->AddComponent<Eng::Viewport3D>();
    mView->raycastTarget = true;
    Eng::Node* cam = view->CreateChild("mPanoramaCamera");
    auto* camera = cam->AddComponent<Eng::Camera3D>();
    camera->farClip = 100000;  // props sit well outside the sphere; nothing is depth-tested
    mPanoramaCamera = cam->AddComponent<PanoramaCamera>();
    Eng::Node* sphere = view->CreateChild("mSpherePanorama");
    mSpherePanorama = sphere->AddComponent<Eng::MeshRenderer>();
    mSpherePanorama->mesh = Eng::Mesh::Sphere();
    mSpherePanorama->sortingOrder = -100;  // the picture is always behind the props
    Eng::Node* flat = view->CreateChild("mSpriteScene");
    mSpriteScene = flat->AddComponent<Eng::SpriteRenderer>();
    // Flat-scene props are drawn from order 1 upwards (see ShowProp), so 0 keeps the flat picture
    // behind them.
    mSpriteScene->sortingOrder = 0;
    flat->SetActive(false);
}

void PanoramaGameRoot::Start() {
    const float w = QelUtils::GetGameWidthF(), h = static_cast<float>(QelUtils::GetGameHeight());
    // The sphere's scale is a tenth of the screen diagonal: 1080 x 1920 gives sqrt(108^2 + 192^2),
    // about 220.
    const float r = std::sqrt((w / 10) * (w / 10) + (h / 10) * (h / 10));
    mSpherePanorama->node()->Transform().SetLocalScale(Eng::Vec3{r, r, r});
    if (mPanelToolbar)
        mPanelToolbar->Transform().SetSizeWithCurrentAnchors(Eng::RectTransform::Axis::Horizontal, w);
}

// Bus handlers go first so that no event reaches a root being torn down. The loader is recycled
// before its handle is dropped, and the base class comes last.
void PanoramaGameRoot::OnDestroy() {
    mBus.RemoveAll();
    if (mMergeSucSound) mMergeSucSound.reset();
    QelAudio::Instance().ReleaseResSound(QelAudio::PasswordRight);
    if (loader) loader->Recycle2Cache();
    loader.reset();
    IOCViewController::OnDestroy();
}

void PanoramaGameRoot::ProcessQEvent(int key) {
    if (key == EventUI::HideReadByPanorama) {
        // mBgmPlaying was noted by ShowRead when the chapter opened. Music restarts only if it was
        // playing then and is silent now, so a scene that was quiet stays quiet.
        if (mBgmPlaying && !Eng::Audio::IsMusicPlaying()) PlayBgm(true);
        ArrowMove();
        if (Eng::UIPanel* panel = UIManager::GetPanel(UIPropPanelData::PanelName))
            panel->node()->SetAsLastSibling();
    } else if (key == EventUI::LeavePanorama) {
        GoBackRead();
    }
}

void PanoramaGameRoot::BanMove() {
    if (mPanoramaCamera) mPanoramaCamera->BanMove();
}

void PanoramaGameRoot::ArrowMove() {
    if (mPanoramaCamera) mPanoramaCamera->ArrowMove();
}

// This gates more than the camera: OnPropClick asks it too, so props ignore clicks during a
// chapter or the walk-towards animation.
bool PanoramaGameRoot::CanMove() const {
    return mPanoramaCamera && mPanoramaCamera->CanMove();
}

// False until a scene record is set, so code that depends on the mode must run after mPanoramaInfo
// is assigned.
bool PanoramaGameRoot::Is2D() const {
    return mPanoramaInfo && mPanoramaInfo->Ext().normal2d == 1;
}

// Add2Load queues a request and this starts the queue, which lets callers add several resources
// before one start.
void PanoramaGameRoot::StartLoad() {
    if (loader) loader->LoadAsync();
}

// [SECTION] Opening a scene

void PanoramaGameRoot::ShowPanel(int sceneID, std::function<void()> loadDoneAction) {
    JGameDataMaps* maps = GlobalGameData::MapsData();
    std::shared_ptr<JPanoramaInfo> info = maps ? maps->PanoramaContainer().TryGetData(sceneID) : nullptr;
    if (!info) {
        ShowToast("获取数据失败", TOAST_SECONDS);
        // The callback runs on failure too, because SwitchPanorama uses it to take the transition
        // away.
        if (loadDoneAction) loadDoneAction();
        // Nothing to explore: end the exploration rather than leave reading waiting on it.
        Eng::Ref<PanoramaGameRoot> self(this);
        QelUtils::DelayOneFrame(this, [self] {
            if (auto* p = self.Get()) {
                // Marked as ended before the event goes out, so a GoBackRead triggered by it
                // returns at once and does not send FinishExplore a second time.
                p->mEnded = true;
                EventBus::Instance().Send(EventUI::FinishExplore);
                p->node()->Destroy();
            }
        });
        return;
    }
    // Set before the steps below, since PlayBgm, FillScene and Is2D read the scene from here.
    mPanoramaInfo = info;
    JLog::I("场景信息:" + RecordJson::ToJson(*info), TAG);
    node()->SetActive(true);
    SetSceneMode(info->Ext().normal2d == 1);

    // The picture step runs once, whatever the loader reports.
    auto done = std::make_shared<std::function<void()>>(std::move(loadDoneAction));
    Eng::Ref<PanoramaGameRoot> self(this);
    const std::string bgimg = info->bgimg;
    const std::string picName = Texture2DRes::Tag + bgimg;
    auto onPicture = [self, done, bgimg](bool ok, std::shared_ptr<Eng::Texture> tex) {
        if (auto* p = self.Get()) p->OnPicture(ok, tex, bgimg);
        if (*done) {
            // The callback is moved out and cleared before it is called, so a second report from
            // the loader, or one made from inside the callback, finds nothing to run.
            auto fn = std::move(*done);
            *done = nullptr;
            fn();
        }
    };
    loader->Add2Load(picName, [onPicture](bool ok, Res& res) {
        onPicture(ok, ok ? res.AssetAs<Eng::Texture>() : nullptr);
    });
    // False for an empty picture name or when the loader holds no entry for it. The picture step
    // is then run as a failure at the end, so the toast and loadDoneAction still come.
    const bool queued = !bgimg.empty() && loader->GetRes(picName) != nullptr;

    // A fill still running for the previous scene would go on adding its props to the new one.
    if (mFill.Valid()) Routines().Stop(mFill);
    mFill = Routines().Start(FillScene(info->prosids));
    // Queued without starting; the StartLoad further down covers the music and the picture
    // together.
    PlayBgm(false);

    mToolbarListProp.clear();
    mCurrChooseProp.clear();
    if (ContentList)
        for (Eng::Node* c : ContentList->Children()) c->Destroy();
    if (mPanelToolbar) mPanelToolbar->SetActive(false);
    // The map exists only after a first switch, and it has an entry only for scenes that were left
    // that way. Otherwise the toolbar starts empty.
    if (mStoreSceneInfoMap) {
        auto it = mStoreSceneInfoMap->find(sceneID);
        if (it != mStoreSceneInfoMap->end())
            for (const PropPtr& p : it->second.ToolbarPropList) AddToolbarList(p, false);
    }
    StartLoad();
    if (!queued) onPicture(false, nullptr);
}

void PanoramaGameRoot::SetSceneMode(bool flat) {
    mSpherePanorama->node()->SetActive(!flat);
    mSpriteScene->node()->SetActive(flat);
    mPanoramaCamera->isMove = flat;
    Eng::RectTransform& cam = mPanoramaCamera->node()->Transform();
    cam.SetLocalRotation(Eng::Vec3{0, 0, 0});
    cam.SetLocalPosition(Eng::Vec3{0, 0, 0});
    // Without this the controller would still hold the old scene's angles and position, and its
    // next step would write them back over the reset.
    mPanoramaCamera->SyncToNode();
    if (flat) {
        // The flat picture shows 0.063 world units per picture pixel, far enough away that
        // the view's height holds exactly the UI root's height in pixels.
        const float h = static_cast<float>(QelUtils::GetGameHeight());
        const float fov = mPanoramaCamera->oriFieldView * Eng::DEG2RAD;
        // With a height of 1920 and a field of view of 80 degrees, the view must span 1920 * 0.063
        // = 120.96 units, so the distance is 120.96 / (2 * tan 40), about 72.
        const float distance = h * FLAT_UNITS_PER_PIXEL / (2 * std::tan(fov / 2));
        // OnPicture sizes the sprite in pixels divided by PixelPerUnit. This scale cancels that
        // division, so a 1000 pixel picture ends up 63 units wide.
        const float s = FLAT_UNITS_PER_PIXEL * PixelPerUnit;
        Eng::RectTransform& t = mSpriteScene->node()->Transform();
        t.SetLocalPosition(Eng::Vec3{0, 0, distance});
        t.SetLocalScale(Eng::Vec3{s, s, s});
    }
}

// A failed picture is logged and reported by a toast, but the scene stays open with its props and
// no guide is shown. ShowPanel runs its callback after this in both cases.
void PanoramaGameRoot::OnPicture(bool ok, const std::shared_ptr<Eng::Texture>& texture,
                                 const std::string& bgimg) {
    if (ok && texture) {
        JLog::I("全景图片加载成功：" + bgimg, TAG);
        if (Is2D()) {
            const int w = texture->Width(), h = texture->Height();
            JLog::I("宽高：" + std::to_string(w) + "," + std::to_string(h), TAG);
            mSpriteScene->texture = texture;
            mSpriteScene->size = Eng::Vec2{w / PixelPerUnit, h / PixelPerUnit};
            const float W = QelUtils::GetGameWidthF(), H = static_cast<float>(QelUtils::GetGameHeight());
            // Half of what the picture has beyond the view, in world units: a 2000 pixel picture
            // in a 1080 pixel view can pan (2000 - 1080) * 0.5 * 0.063 = 28.98 units to either
            // side. Equal sizes give 0, which means no panning.
            const float a = (w - W) * 0.5f * 0.063f, b = (h - H) * 0.5f * 0.063f;
            mPanoramaCamera->mRangPosX = PanoramaCameraController::Range{-a, a};
            mPanoramaCamera->mRangPosY = PanoramaCameraController::Range{-b, b};
        } else {
            JLog::I("设置全景图片到材质里面去~", TAG);
            mSpherePanorama->texture = texture;
        }
        ShowFirstGuide();
    } else {
        JLog::E("全景图片加载失败：" + bgimg, TAG);
        ShowToast("全景场景加载失败", TOAST_SECONDS);
    }
}

void PanoramaGameRoot::ShowFirstGuide() {
    // A missing entry reads as 1, so the first picture that loads opens the guide and stores 0;
    // later ones show the short toast instead.
    if (SPUtils::GetInt(SP_FIRST_PANORAMA, 1) == 1) {
        ShowGuide(UIGuidePanelData::GUIDE_PANORAMA);
        SPUtils::SetInt(SP_FIRST_PANORAMA, 0);
    } else {
        ShowToast("请开始左右滑动探索", 3);
    }
}

// Pass false when the caller starts the loader itself. A scene without a music file returns early
// and leaves the current music as it is.
void PanoramaGameRoot::PlayBgm(bool load) {
    if (!mPanoramaInfo || mPanoramaInfo->bgmfile.empty()) return;
    const std::string bgm = mPanoramaInfo->bgmfile;
    JLog::I("加载bgm" + bgm, TAG);
    // The callback captures just the file name, so it does not depend on the root still existing
    // when the clip arrives.
    loader->Add2Load(AudioClipRes::Tag + bgm, [bgm](bool ok, Res& res) {
        auto clip = ok ? res.AssetAs<Eng::AudioClip>() : nullptr;
        if (clip)
            QelAudioUtils::Instance().PlayMusic(clip, true);
        else
            JLog::E("全景bgm加载失败：" + bgm, TAG);
    });
    if (load) StartLoad();
}

// The list is taken by value because the routine goes on over later frames, after the caller's
// record may have been replaced.
Eng::Routine PanoramaGameRoot::FillScene(std::vector<int> propList) {
    std::vector<int> saved;
    if (mStoreSceneInfoMap && mPanoramaInfo) {
        auto it = mStoreSceneInfoMap->find(mPanoramaInfo->sceneid);
        if (it != mStoreSceneInfoMap->end()) saved = it->second.ScenePropIdList;
    }
    for (Eng::Node* c : GetPropParent()->Children()) c->Destroy();
    // Must be emptied along with the nodes, or ShowProp would take the ids for already placed and
    // skip them.
    mSceneListProp.clear();
    const auto* props = Props();
    for (int id : propList) {
        PropPtr record = props ? props->TryGetData(id) : nullptr;
        if (!record) continue;
        // A saved list overrides ishide. With props 1, 2, 3 and saved ids 2, 3, prop 1 stays away
        // even if it is not hidden, and prop 3 appears even if it is. An empty saved list counts
        // as none, so ishide decides.
        const bool place =
            saved.empty() ? record->ishide != 1 : std::find(saved.begin(), saved.end(), id) != saved.end();
        if (!place) continue;
        // Waiting a frame before each prop spreads the cost of building the scene.
        co_await Eng::NextFrame();
        ShowProp(record, false);
    }
    // The props were added after ShowPanel started the loader, and ShowProp just queues their
    // pictures, so the queue is started again for them.
    StartLoad();
}

// [SECTION] Placing props

std::shared_ptr<Eng::Texture> PanoramaGameRoot::MarkerTexture() {
    // Static, so the texture is built on the first call and then shared by the markers of later
    // scenes as well.
    static std::shared_ptr<Eng::Texture> tex;
    if (tex) return tex;
    // One row of frames: a ring that widens and fades, drawn once.
    constexpr int N = 32;
    tex = std::make_shared<Eng::Texture>(N * MARKER_FRAMES, N);
    for (int f = 0; f < MARKER_FRAMES; ++f) {
        // t stays below 1, so the ring grows from 0.45 to just under 0.9 of the half width.
        // Halfway, at t = 0.5, the radius is 0.675 and the fade 0.6.
        const float t = static_cast<float>(f) / MARKER_FRAMES;
        const float radius = 0.45f + 0.45f * t, fade = 1.0f - 0.8f * t;
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x) {
                // Measured from pixel centres: with N = 32, x = 0 gives -15.5 and x = 31 gives
                // 15.5, which keeps the ring symmetric.
                const float dx = x + 0.5f - N / 2.0f, dy = y + 0.5f - N / 2.0f;
                const float d = std::sqrt(dx * dx + dy * dy) / (N / 2.0f);
                // Opacity drops linearly to 0 at a distance of 0.15 from the ring line; at 0.075
                // it is half of the frame's fade.
                const float a = std::clamp(1.0f - std::fabs(d - radius) / 0.15f, 0.0f, 1.0f) * fade;
                tex->SetPixel(f * N + x, y, Eng::Color{1, 0.9f, 0.6f, a});
            }
    }
    return tex;
}

// Props hang under the picture surface in use, so they share its scale and are hidden with it.
Eng::Node* PanoramaGameRoot::GetPropParent() const {
    return Is2D() ? mSpriteScene->node() : mSpherePanorama->node();
}

// Returns a copied list without nodes waiting for destruction, so a removed prop no longer counts
// as placed.
std::vector<Eng::Node*> PanoramaGameRoot::PlacedObjects() const {
    std::vector<Eng::Node*> out;
    for (Eng::Node* c : GetPropParent()->Children())
        if (!c->IsDestroyPending()) out.push_back(c);
    return out;
}

// Depends on the node name that ShowProp builds from NameSuffix and the id; SaveCurrSceneInfo
// reads the same name back, so the format has to change in all three.
Eng::Node* PanoramaGameRoot::FindSceneObjByPropID(int propID) const {
    const std::string name = NameSuffix + std::to_string(propID);
    for (Eng::Node* c : PlacedObjects())
        if (c->Name() == name) return c;
    return nullptr;
}

// Gives a record only for ids listed in the current scene, even if the game data knows the prop.
PropPtr PanoramaGameRoot::FindPropInfoById(int propID) const {
    if (!mPanoramaInfo) return nullptr;
    const auto& ids = mPanoramaInfo->prosids;
    if (std::find(ids.begin(), ids.end(), propID) == ids.end()) return nullptr;
    const auto* props = Props();
    return props ? props->TryGetData(propID) : nullptr;
}

// Builds the node with its click handler and collider at once, while the picture is only queued.
// The caller has to run StartLoad afterwards, or the prop stays invisible.
void PanoramaGameRoot::ShowProp(const PropPtr& propInfo, bool fadeIn) {
    if (!propInfo) {
        ShowToast("需要添加的道具信息为空", TOAST_SECONDS);
        return;
    }
    if (Contains(mSceneListProp, propInfo->proid)) return;
    mSceneListProp.push_back(propInfo);
    const bool flat = Is2D();
    Eng::Node* obj = GetPropParent()->CreateChild(NameSuffix + std::to_string(propInfo->proid));
    auto* sprite = obj->AddComponent<Eng::SpriteRenderer>();
    sprite->size = Eng::Vec2{propInfo->imgw / PixelPerUnit, propInfo->imgh / PixelPerUnit};
    sprite->color = Eng::Color{1, 1, 1, 0};  // invisible until its picture arrives
    if (!propInfo->img.empty()) {
        Eng::Ref<PanoramaGameRoot> self(this);
        Eng::Ref<Eng::SpriteRenderer> spriteRef(sprite);
        loader->Add2Load(Texture2DRes::Tag + propInfo->img, [self, spriteRef, fadeIn](bool ok, Res& res) {
            auto tex = ok ? res.AssetAs<Eng::Texture>() : nullptr;
            // The scene may have been switched or the prop removed while the picture was loading.
            // After a failed load the sprite keeps alpha 0.
            if (!self || !spriteRef || !tex) return;
            spriteRef->texture = tex;
            if (!fadeIn) {
                spriteRef->color.a = 1;
                return;
            }
            // Reports the end value once the sprite is gone, and the setter then does nothing.
            Eng::Tween::To([spriteRef] { return spriteRef ? spriteRef->color.a : 1.0f; },
                           [spriteRef](float a) {
                               if (spriteRef) spriteRef->color.a = a;
                           },
                           1.0f, FADE_IN_SECONDS);
        });
    }
    Eng::Ref<PanoramaGameRoot> self(this);
    Eng::Ref<Eng::Node> objRef(obj);
    // Holding the record by shared pointer keeps it alive as long as the handler, while the node
    // is held by Ref and reaches OnPropClick as null once destroyed.
    obj->AddComponent<PanoramaPropClick>()->onClick = [self, objRef, propInfo] {
        if (auto* p = self.Get()) p->OnPropClick(propInfo, objRef.Get());
    };
    auto* box = obj->AddComponent<Eng::BoxCollider>();
    // Matches the sprite's size, so the clickable area is the picture's rectangle, with no depth.
    box->size = Eng::Vec3{propInfo->imgw / PixelPerUnit, propInfo->imgh / PixelPerUnit, 0};
    const auto& pos = propInfo->position;
    // Record positions are in pixels and are divided by PixelPerUnit. A list without exactly three
    // numbers puts the prop at the origin.
    obj->Transform().SetLocalPosition(
        pos.size() == 3 ? Eng::Vec3{pos[0] / PixelPerUnit, pos[1] / PixelPerUnit, pos[2] / PixelPerUnit}
                        : Eng::Vec3{0, 0, 0});
    const auto& rot = propInfo->rotate;
    obj->Transform().SetLocalRotation(rot.size() == 3 ? Eng::Vec3{rot[0], rot[1], rot[2]}
                                                      : Eng::Vec3{0, 0, 0});
    if (propInfo->Ext().isShowTip == 1) {
        // The marker has to be a child of the prop: clicks clear it by destroying the prop's
        // children, and CheckClearTipShowLeave takes a live child to mean a tip is still open.
        Eng::Node* tip = obj->CreateChild("mTipObj");
        auto* marker = tip->AddComponent<Eng::SpriteRenderer>();
        marker->texture = MarkerTexture();
        marker->size = Eng::Vec2{MARKER_SIZE, MARKER_SIZE};
        if (propInfo->type == ePanoramaPropType::Lock) marker->color = Eng::Color{1, 0, 0, 1};
        // Keeps the marker above its prop in flat scenes: zindex 3 draws the prop at 3 and the
        // marker at 5, zindex 0 gives 1 and 2.
        marker->sortingOrder = flat ? propInfo->zindex + 2 : 1;
        // A sprite-sheet effect, so it reads as a hint, not as part of the picture.
        auto* sheet = tip->AddComponent<Eng::SpriteSheetAnimation>();
        sheet->columns = MARKER_FRAMES;
        sheet->framesPerSecond = MARKER_FPS;
        sheet->Play();
    }
    if (propInfo->Ext().showPlayS == 1 && !propInfo->voice.empty()) PlaySound(propInfo);
    if (flat) sprite->sortingOrder = propInfo->zindex > 0 ? propInfo->zindex : 1;
}

// If no node is found, the list is left untouched. Otherwise the entry goes with the node, so that
// the same prop can be placed again later.
void PanoramaGameRoot::RemoveSceneProp(int propID) {
    JLog::I("移除场景上的 道具：" + std::to_string(propID), TAG);
    Eng::Node* obj = FindSceneObjByPropID(propID);
    if (!obj) return;
    obj->Destroy();
    auto it = std::find_if(mSceneListProp.begin(), mSceneListProp.end(),
                           [propID](const PropPtr& p) { return p && p->proid == propID; });
    if (it == mSceneListProp.end()) {
        JLog::I("删除场景道具失败，索引：-1", TAG);
        return;
    }
    mSceneListProp.erase(it);
}

void PanoramaGameRoot::PlaySound(const PropPtr& propInfo) {
    // Props of type Normal stay silent even when their record names a voice file.
    if (!propInfo || propInfo->voice.empty() || propInfo->type == ePanoramaPropType::Normal) return;
    const std::string name = AudioClipRes::Tag + propInfo->voice;
    loader->Add2Load(name, [](bool ok, Res& res) {
        auto clip = ok ? res.AssetAs<Eng::AudioClip>() : nullptr;
        if (!clip) {
            JLog::E("加载音效失败", TAG);
            return;
        }
        // Other sounds are stopped only once the new clip is ready, so a failed load does not cut
        // off what is playing.
        Eng::Audio::StopAllSounds();
        Eng::Audio::PlaySound(clip);
    });
    StartLoad();
}

// [SECTION] The click entry

bool PanoramaGameRoot::CheckClickNum(const PropPtr& propInfo) {
    if (!propInfo->extdata || propInfo->extdata->clickNum <= 0) return true;
    // With clickNum 3 the first two clicks return false, and the third and later ones return true,
    // since the count is not reset here. Props without a limit are not counted.
    const int count = ++mClickMap[propInfo->proid];
    if (count < propInfo->extdata->clickNum) {
        JLog::I("限制点击", TAG);
        return false;
    }
    return true;
}

void PanoramaGameRoot::OnPropClick(const PropPtr& propInfo, Eng::Node* selectObj) {
    // CheckClickNum comes last because it counts the click; one made after the end or while
    // movement is banned must not use up a count.
    if (!propInfo || mEnded || !CanMove() || !CheckClickNum(propInfo)) return;
    PlaySound(propInfo);
    // The tip goes away on the first accepted click, except on MergeProp and Lock props, which
    // keep theirs.
    if (selectObj && HasLiveChild(selectObj) && propInfo->type != ePanoramaPropType::MergeProp &&
        propInfo->type != ePanoramaPropType::Lock)
        for (Eng::Node* c : selectObj->Children()) c->Destroy();
    CheckCollectToToolBar(propInfo);
    DoPropType(propInfo);
    // Runs last, so that markers cleared and props added or removed by this click are already
    // taken into account.
    CheckClearTipShowLeave();
}

// Once no placed prop has a live tip left, places the prop named by clearTipShowProp. An id of 0
// or below turns this off.
void PanoramaGameRoot::CheckClearTipShowLeave() {
    if (!mPanoramaInfo || mEnded) return;
    const int id = mPanoramaInfo->Ext().clearTipShowProp;
    if (id <= 0) return;
    for (Eng::Node* placed : PlacedObjects())
        if (HasLiveChild(placed)) return;
    // Later clicks come through here again and ShowProp ignores a prop already placed, so the
    // loader is started only when this call added it.
    const bool placedBefore = Contains(mSceneListProp, id);
    ShowProp(FindPropInfoById(id), false);
    if (!placedBefore && Contains(mSceneListProp, id)) StartLoad();
}

// [SECTION] Chapters, walking, leaving, switching

void PanoramaGameRoot::ShowRead(int chapterID) {
    if (chapterID <= 0) return;
    BanMove();
    // Noted before the chapter is announced, so that whatever the listeners do to the music cannot
    // change the answer ProcessQEvent uses on return.
    mBgmPlaying = Eng::Audio::IsMusicPlaying();
    EventBus::Instance().Send(EventUI::ShowReadByPanorama, {chapterID});
}

// Turns towards the prop and narrows the field of view at the same time; the end of the
// field-of-view tween completes the walk. Flat scenes, or a prop with no node, get the narrowing
// alone.
void PanoramaGameRoot::OnRunScale(const PropPtr& propInfo, std::function<void()> actionDone, bool needLeave) {
    BanMove();
    Eng::Camera3D* cam = mPanoramaCamera->mainCamera;
    Eng::Node* camNode = mPanoramaCamera->node();
    Eng::Ref<Eng::Node> camRef(camNode);
    Eng::TweenPtr look;
    Eng::Node* obj = propInfo ? FindSceneObjByPropID(propInfo->proid) : nullptr;
    if (!Is2D() && obj) {
        const glm::mat4 world = mView->WorldMatrix(obj);
        const float x = world[3][0], y = world[3][1], z = world[3][2];
        const Eng::Vec3 from = camNode->Transform().LocalRotation();
        // Yaw is 0 along +z, so a prop at x 10, z 10 lies at 45. From a current yaw of 350, a
        // target of 10 becomes 350 + remainder(-340, 360) = 370, a turn of 20 degrees instead of
        // 340.
        float yaw = std::atan2(x, z) * Eng::RAD2DEG;
        // Looking up is negative pitch: a prop at y 10 and a horizontal distance of 10 gives -45.
        const float pitch = -std::atan2(y, std::sqrt(x * x + z * z)) * Eng::RAD2DEG;
        // The short way round from wherever the player has turned to.
        yaw = from.y + std::remainder(yaw - from.y, 360.0f);
        look = Eng::Tween::To([camRef] { return camRef ? camRef->Transform().LocalRotation() : Eng::Vec3{}; },
                              [camRef](Eng::Vec3 r) {
                                  if (camRef) camRef->Transform().SetLocalRotation(r);
                              },
                              Eng::Vec3{pitch, yaw, 0}, RUN_LOOK_SECONDS);
    }
    Eng::Ref<PanoramaGameRoot> self(this);
    Eng::Ref<Eng::Camera3D> camera(cam);
    auto fov = Eng::Tween::To([camera] { return camera ? camera->fieldOfView : 0.0f; },
                              [camera](float v) {
                                  if (camera) camera->fieldOfView = v;
                              },
                              mPanoramaCamera->oriFieldView - RUN_FOV_NARROWING, RUN_FOV_SECONDS);
    fov->OnComplete([self, look, needLeave, actionDone] {
        // A turn still running would keep writing the rotation after movement is allowed again.
        if (look) look->Kill();
        auto* p = self.Get();
        if (!p) return;
        // When leaving, the ban stays on, so neither drags nor prop clicks get in before the scene
        // closes.
        if (!needLeave) p->ArrowMove();
        if (actionDone) actionDone();
    });
}

// RequestLeave first needs the activeproids placed in the scene and then the needproids in
// mFileListProp; the first one missing stops it with a toast. ImmediateLeave skips both checks.
void PanoramaGameRoot::Leave(const PropPtr& propInfo) {
    if (!propInfo || !mPanoramaInfo) return;
    switch (propInfo->leave) {
        case ePanoramaPropLeaveType::CanotLeave:
            JLog::E("类型为不允许离开", TAG);
            return;
        case ePanoramaPropLeaveType::RequestLeave:
            for (int id : mPanoramaInfo->activeproids)
                if (!Contains(mSceneListProp, id)) {
                    JLog::E("离开失败，缺少解锁道具：" + std::to_string(id), TAG);
                    ShowToast("未能离开，是不是还有什么没发现", TOAST_SECONDS);
                    return;
                }
            for (int id : mPanoramaInfo->needproids)
                if (!Contains(mFileListProp, id)) {
                    JLog::E("离开失败，缺少收集道具：" + std::to_string(id), TAG);
                    ShowToast("似乎还有道具没收集到", TOAST_SECONDS);
                    return;
                }
            break;
        case ePanoramaPropLeaveType::ImmediateLeave:
            break;
        default:
            return;
    }
    Eng::Ref<PanoramaGameRoot> self(this);
    OnRunScale(
        propInfo,
        [self] {
            if (auto* p = self.Get()) p->GoBackRead();
        },
        true);
}

void PanoramaGameRoot::GoBackRead() {
    // Both the LeavePanorama event and the end of the walk lead here; the flag lets just the first
    // one through and also shuts off prop clicks.
    if (mEnded) return;
    mEnded = true;
    BanMove();
    QelAudioUtils::Instance().StopMusic();
    Eng::Audio::StopAllSounds();
    if (UIManager::IsOpen(UIPropPanelData::PanelName)) UIManager::Close(UIPropPanelData::PanelName);
    Eng::Ref<PanoramaGameRoot> self(this);
    auto whenBlack = [self] {
        auto* p = self.Get();
        if (!p) return;
        JLog::I("发消息回到阅读", TAG);
        // Sent before the node is destroyed, while the root still exists for the listeners.
        EventBus::Instance().Send(EventUI::FinishExplore);
        p->node()->Destroy();
    };
    ShowTransition(whenBlack, eTranType::Black, false);
    // If the transition panel did not open, nothing would call back at black, so the step is run
    // directly.
    if (!UIManager::IsOpen(UITransitionPanelData::PanelName)) whenBlack();
}

// Needs mStoreSceneInfoMap to exist, which SwitchPanorama ensures before the call. An earlier
// entry for the same scene is replaced.
void PanoramaGameRoot::SaveCurrSceneInfo() {
    if (!mPanoramaInfo) return;
    PanoramaStoreInfo info;
    for (Eng::Node* c : PlacedObjects()) {
        const std::string& n = c->Name();
        // Skips the prefix and parses the rest, so NameSuffix followed by 12 yields id 12. Names
        // no longer than the prefix carry no id.
        if (n.size() > NameSuffix.size())
            info.ScenePropIdList.push_back(std::atoi(n.c_str() + NameSuffix.size()));
    }
    if (ContentList)
        for (Eng::Node* c : ContentList->Children()) {
            if (c->IsDestroyPending()) continue;
            // The toolbar is read from its live items in child order, which is the order ShowPanel
            // adds them back in.
            if (auto* item = c->GetComponent<ItemPanoramaProp>(); item && item->mPropInfo)
                info.ToolbarPropList.push_back(item->mPropInfo);
        }
    (*mStoreSceneInfoMap)[mPanoramaInfo->sceneid] = std::move(info);
}

void PanoramaGameRoot::SwitchPanorama(int sceneId) {
    JGameDataMaps* maps = GlobalGameData::MapsData();
    // The target is checked before anything is saved or covered, so an unknown id leaves the
    // current scene as it was.
    if (!maps || !maps->PanoramaContainer().TryGetData(sceneId)) {
        ShowToast("需要切换的场景信息为空", TOAST_SECONDS);
        return;
    }
    if (!mStoreSceneInfoMap) mStoreSceneInfoMap = std::make_unique<std::map<int, PanoramaStoreInfo>>();
    // Has to happen before ShowPanel, which replaces mPanoramaInfo and clears the props and
    // toolbar being saved.
    SaveCurrSceneInfo();
    Eng::Ref<PanoramaGameRoot> self(this);
    // The new scene is opened behind the black screen, and the transition is told to hide once the
    // picture step has finished, whether it succeeded or failed.
    auto whenBlack = [self, sceneId] {
        if (auto* p = self.Get())
            p->ShowPanel(sceneId, [] { MsgCenter::Instance().SendMsg(EventUI::HideTransition); });
    };
    ShowTransition(whenBlack, eTranType::Black, true);
    if (!UIManager::IsOpen(UITransitionPanelData::PanelName)) whenBlack();
}

}  // namespace Qel
