// PanoramaGameRoot: the explorable scene the reading screen opens for a panorama item,
// placed under the background layer behind every panel. It owns a 3D view (a textured
// sphere seen from inside for 360-degree scenes, one flat picture for 2D scenes) with the
// panorama camera, places the scene's props one per frame, takes every prop click
// (OnPropClick: guards, common steps, then the prop type's behaviour), keeps the toolbar,
// the archive list, click counts and the saved states of scenes left, and ends with
// FinishExplore (3025). Its props behaviour is in PanoramaGameRootProps.cpp.
//
// Lifetime: created with its template "panoramagameroot"; registered for 3022 and 3023 on
// creation and unregistered on destruction; everything it keeps lives as long as it does.
// Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Routine.h"
#include "src/core/BusHandles.h"
#include "src/core/IOCViewController.h"
#include "src/core/panels/IPanoramaGameRoot.h"

namespace Eng {
class AudioClip;
class MeshRenderer;
class Node;
class SpriteRenderer;
class Texture;
class Viewport3D;
}  // namespace Eng

namespace Qel {

class ItemPanoramaProp;
class PanoramaCamera;
class ResLoader;
struct JPanoramaInfo;
struct JPanoramaPropInfo;

using PropPtr = std::shared_ptr<JPanoramaPropInfo>;

// The saved state of a scene the player has left.
struct PanoramaStoreInfo {
    std::vector<PropPtr> ToolbarPropList;  // toolbar items in toolbar order
    std::vector<int> ScenePropIdList;      // proid of every placed prop, in placement order
};

class PanoramaGameRoot : public IOCViewController, public IPanoramaGameRoot {
public:
    static constexpr const char* Name = "PanoramaGameRoot";
    static constexpr float PixelPerUnit = 100;             // picture pixels per scene unit
    static inline const std::string NameSuffix = "prop";   // a placed prop is "prop" + proid
    static inline const std::string MainTex = "_MainTex";  // the sphere material's texture slot
    static inline const std::string ItemTemplate = "preitempanoramaprop";  // a toolbar item
    static constexpr float ShowTipTime = 4;                                // seconds a prop's tip toast stays
    static constexpr float TOAST_SECONDS = 1.5f;                           // the short toasts
    static constexpr float RUN_LOOK_SECONDS = 3.1f;        // walk-towards: turning to the prop
    static constexpr float RUN_FOV_SECONDS = 3.0f;         // walk-towards: narrowing the view
    static constexpr float RUN_FOV_NARROWING = 20.0f;      // degrees below oriFieldView
    static constexpr float FLAT_UNITS_PER_PIXEL = 0.063f;  // flat scenes: world units per picture pixel
    static constexpr float FADE_IN_SECONDS = 1.0f;         // a placed prop's fade-in
    static constexpr float MOVE_SECONDS = 0.2f;            // ClickMove
    static constexpr float MARKER_SIZE = 0.6f;             // the hint marker, local units
    static constexpr int MARKER_FRAMES = 8;                // frames of the marker's sprite sheet
    static constexpr float MARKER_FPS = 10;                // and their rate

    // --- state (in the order of the design) ----------------------------------------
    std::vector<PropPtr> mToolbarListProp;         // toolbar props in the order they were added
    std::vector<PropPtr> mFileListProp;            // props archived during this exploration
    std::vector<PropPtr> mSceneListProp;           // props placed in the scene now
    std::shared_ptr<JPanoramaInfo> mPanoramaInfo;  // the scene on show
    std::shared_ptr<ResLoader> loader;             // the root's own loader
    std::vector<PropPtr> mCurrChooseProp;          // toolbar props selected now
    std::unique_ptr<std::map<int, PanoramaStoreInfo>>
        mStoreSceneInfoMap;        // scenes left; made at the first switch
    std::map<int, int> mClickMap;  // clicks per prop id, kept across switches
    bool mBgmPlaying = false;      // music was playing when a chapter was shown over the scene
    std::shared_ptr<Eng::AudioClip> mMergeSucSound;  // loaded on first use

    // --- parts (made when the root is created) -------------------------------------
    Eng::Viewport3D* mView = nullptr;              // the 3D view behind the panels
    PanoramaCamera* mPanoramaCamera = nullptr;     // turns or pans the view
    Eng::MeshRenderer* mSpherePanorama = nullptr;  // the 360-degree picture
    Eng::SpriteRenderer* mSpriteScene = nullptr;   // the flat picture
    Eng::Node* mPanelToolbar = nullptr;            // the toolbar panel
    Eng::Node* ContentList = nullptr;              // the toolbar items' parent

    // --- IPanoramaGameRoot ------------------------------------------------------------
    void ShowPanel(int sceneID, std::function<void()> loadDoneAction) override;

    // --- the scene (Part of the root) -------------------------------------------------
    void ShowProp(const PropPtr& propInfo, bool fadeIn);
    void RemoveSceneProp(int propID);
    PropPtr FindPropInfoById(int propID) const;
    Eng::Node* FindSceneObjByPropID(int propID) const;
    Eng::Node* GetPropParent() const;
    void ShowRead(int chapterID);
    void OnRunScale(const PropPtr& propInfo, std::function<void()> actionDone, bool needLeave);
    void Leave(const PropPtr& propInfo);
    void GoBackRead();
    void SwitchPanorama(int sceneId);
    void OnPropClick(const PropPtr& propInfo, Eng::Node* selectObj);
    void PlaySound(const PropPtr& propInfo);
    bool CheckClickNum(const PropPtr& propInfo);
    void CheckClearTipShowLeave();
    void PlayBgm(bool load);
    void ShowFirstGuide();
    void BanMove();
    void ArrowMove();
    bool CanMove() const;
    bool Is2D() const;

    // --- props and toolbar (PanoramaGameRootProps.cpp) -------------------------------
    void PushProp(const PropPtr& propInfo);
    void MoveProp(const PropPtr& propInfo);
    void MergeProp(const std::vector<int>& fromProids, int toPropid, int scenePropid,
                   const std::function<void(const PropPtr&)>& doneAction);
    std::vector<int> GetChooseToolIds() const;
    void ShowDetailAndRead(const PropPtr& propInfo);
    void CollectFileSuc(const PropPtr& propInfo);
    void CheckFinishAddProp(const PropPtr& propInfo);
    void PassFinish(const PropPtr& propInfo);
    void CheckFinishShowRead(const PropPtr& propInfo);
    void AddProp2Toolbar(int propId);
    void AddToolbarList(const PropPtr& propInfo, bool showToast);
    void UpdateChooseTool();
    void RemoveToolbarProp(const std::vector<int>& propIDList);
    void RemoveToolbarProp(int propID);
    void CheckCollectToToolBar(const PropPtr& propInfo);
    void PlatMergePropSucSound();
    // Opens the prop panel for `propInfo` (collecting when `canCollect`).
    void OpenPropPanel(const PropPtr& propInfo, bool canCollect);
    void OpenPuzzle(const PropPtr& prop);  // Chess, Jigsaw, Clear, Password

    // The hint marker's sprite sheet (a widening ring), made once.
    static std::shared_ptr<Eng::Texture> MarkerTexture();

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void BuildView();
    void SetSceneMode(bool flat);
    void OnPicture(bool ok, const std::shared_ptr<Eng::Texture>& texture, const std::string& bgimg);
    Eng::Routine FillScene(std::vector<int> propList);
    void SaveCurrSceneInfo();
    void ProcessQEvent(int key);
    void DoPropType(const PropPtr& propInfo);
    void StartLoad();
    // Placed prop objects: children of the prop parent that are not being destroyed.
    std::vector<Eng::Node*> PlacedObjects() const;

    BusHandles mBus;             // 3022 and 3023 on the event bus
    Eng::RoutineHandle mFill;    // the running scene fill
    bool mSoundsLoaded = false;  // the built-in "passwordright" was used
    bool mEnded = false;         // GoBackRead ran
};

}  // namespace Qel
