// The UI canvas: root node sized 1080 * aspect by 1080 at the world origin, with
// the Background, Common and Popup layers stretched over it.
#include "engine/scene/UIRoot.h"

#include "engine/scene/Node.h"

namespace Eng {

namespace {
// Builds the canvas nodes and converts between window pixels and UI units. The conversions depend
// on the stored screen size alone, which SetScreenSize() keeps at 1 by 1 or more so that the
// divisions stay defined. A resize touches just the root, and the layers follow through their
// anchors.
std::vector<UIRoot*>& Alive() {
    static std::vector<UIRoot*> roots;  // creation order; Current() is the last
    return roots;
}
const char* LAYER_NAMES[UI_LAYER_COUNT] = {"Background", "Common", "Popup"};
}  // namespace

UIRoot::UIRoot(int screenWidth, int screenHeight) : mScreenWidth(screenWidth), mScreenHeight(screenHeight) {
    Node* root = Node::Create("UIRoot");
    mRoot = root;
    RectTransform& t = root->Transform();
    t.SetAnchors(Vec2{0.5f, 0.5f}, Vec2{0.5f, 0.5f});
    t.SetPivot(Vec2{0.5f, 0.5f});
    t.SetAnchoredPosition(Vec2{0, 0});
    for (int i = 0; i < UI_LAYER_COUNT; ++i) {
        Node* layer = root->CreateChild(LAYER_NAMES[i]);
        RectTransform& lt = layer->Transform();
        lt.SetAnchors(Vec2{0, 0}, Vec2{1, 1});
        // With anchors at 0 and 1, a zero size delta makes the layer exactly as large as the root.
        lt.SetSizeDelta(Vec2{0, 0});
        lt.SetAnchoredPosition(Vec2{0, 0});
        mLayers[i] = layer;
    }
    SetScreenSize(screenWidth, screenHeight);
    Alive().push_back(this);
}

UIRoot::~UIRoot() {
    auto& alive = Alive();
    std::erase(alive, this);
    // Reads null if the tree has already deleted the root, which avoids a second destroy.
    if (Node* root = mRoot.Get()) root->DestroyImmediate();
}

UIRoot* UIRoot::Current() {
    return Alive().empty() ? nullptr : Alive().back();
}

void UIRoot::SetScreenSize(int widthPixels, int heightPixels) {
    mScreenWidth = widthPixels > 0 ? widthPixels : 1;
    mScreenHeight = heightPixels > 0 ? heightPixels : 1;
    if (Node* root = mRoot.Get()) root->Transform().SetSizeDelta(Vec2{Width(), Height()});
}

// A 1280 by 720 screen gives 1080 * 1280 / 720 = 1920 units.
float UIRoot::Width() const {
    return REFERENCE_HEIGHT * static_cast<float>(mScreenWidth) / static_cast<float>(mScreenHeight);
}

float UIRoot::ScaleFactor() const {
    return static_cast<float>(mScreenHeight) / REFERENCE_HEIGHT;
}

// At 1280 by 720 one pixel is 1.5 units, so pixel (960, 180) is (320, 180) from the centre and
// becomes (480, 270).
Vec2 UIRoot::ScreenToUI(Vec2 p) const {
    const float s = 1.0f / ScaleFactor();
    return Vec2{(p.x - mScreenWidth * 0.5f) * s, (mScreenHeight * 0.5f - p.y) * s};
}

Vec2 UIRoot::UIToScreen(Vec2 p) const {
    const float s = ScaleFactor();
    return Vec2{p.x * s + mScreenWidth * 0.5f, mScreenHeight * 0.5f - p.y * s};
}

// A delta has no origin, so it is scaled and flipped without the centre offset.
Vec2 UIRoot::ScreenDeltaToUI(Vec2 d) const {
    const float s = 1.0f / ScaleFactor();
    return Vec2{d.x * s, -d.y * s};
}

}  // namespace Eng
