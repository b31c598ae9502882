// Eng::UIRoot: the UI canvas. It scales a 1920x1080 reference to the screen matching
// height, so the root is always 1080 units high and 1080 * aspect wide, and holds
// the three layers. UI (world) space has its origin at the screen centre, y up;
// screen space is pixels from the top-left corner, y down, as windows report them.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Ref.h"
#include "engine/scene/UILayer.h"

namespace Eng {

class Node;

class UIRoot {
public:
    static constexpr float REFERENCE_WIDTH = 1920.0f;
    static constexpr float REFERENCE_HEIGHT = 1080.0f;

    explicit UIRoot(int screenWidth = 1920, int screenHeight = 1080);
    ~UIRoot();
    UIRoot(const UIRoot&) = delete;
    UIRoot& operator=(const UIRoot&) = delete;

    // The most recently created UIRoot still alive (the game has one).
    static UIRoot* Current();

    void SetScreenSize(int widthPixels, int heightPixels);
    int ScreenWidth() const { return mScreenWidth; }
    int ScreenHeight() const { return mScreenHeight; }

    // Root size in UI units: 1080 * aspect by 1080.
    float Width() const;
    float Height() const { return REFERENCE_HEIGHT; }
    // Screen pixels per UI unit.
    float ScaleFactor() const;

    // Null only after the scene tree was cleared under the root (tests).
    Node* RootNode() const { return mRoot.Get(); }
    Node* Layer(UILayer layer) const { return mLayers[static_cast<int>(layer)].Get(); }

    Vec2 ScreenToUI(Vec2 screenPixels) const;
    Vec2 UIToScreen(Vec2 uiPoint) const;
    // Screen delta (pixels, y down) to a UI delta (units, y up).
    Vec2 ScreenDeltaToUI(Vec2 screenDelta) const;

private:
    int mScreenWidth;                   // pixels
    int mScreenHeight;                  // pixels
    Ref<Node> mRoot;                    // owned by the scene tree as a root
    Ref<Node> mLayers[UI_LAYER_COUNT];  // Background, Common, Popup
};

}  // namespace Eng
