// The panel manager: creation from templates plus registered panel classes, the
// single-instance open, show/hide/close with the lifecycle order fixed here, and
// the "topmost panel of a layer" query.
#include "engine/scene/panels/PanelManager.h"

#include <algorithm>
#include <map>

#include "engine/core/Log.h"
#include "engine/scene/SceneTreeAccess.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/template/TemplateLibrary.h"

namespace Eng {

namespace {

// The map is built on first use, so registration works even during static initialisation. The
// transparent std::less<> lets Create search with a string_view without building a string.
std::map<std::string, PanelManager::PanelFactory, std::less<>>& Factories() {
    static std::map<std::string, PanelManager::PanelFactory, std::less<>> factories;  // by panel name
    return factories;
}

std::vector<PanelManager*>& Alive() {
    static std::vector<PanelManager*> managers;  // creation order; Current() is the last
    return managers;
}

// A closed panel's node can live on until the end of the frame, so a non-null pointer alone is not
// enough.
bool Usable(UIPanel* p) {
    return p && !p->IsClosed();
}

}  // namespace

PanelManager::PanelManager(UIRoot& root, TemplateLibrary* library)
    : mRoot(&root), mLibrary(library ? library : &TemplateLibrary::Instance()) {
    // Only pointers to the root and library are stored, so both must outlive the manager.
    Alive().push_back(this);
}

PanelManager::~PanelManager() {
    // Removes this manager wherever it sits in the list; if it was the newest, Current() falls
    // back to the one created before it.
    std::erase(Alive(), this);
}

PanelManager* PanelManager::Current() {
    return Alive().empty() ? nullptr : Alive().back();
}

void PanelManager::RegisterPanel(std::string name, PanelFactory factory) {
    // Registering a name again replaces its earlier factory.
    Factories()[std::move(name)] = std::move(factory);
}

void PanelManager::Prune() const {
    // Drops both destroyed and closed panels. The query loops call this first and then dereference
    // each remaining entry without a null check.
    std::erase_if(mPanels, [](const Ref<UIPanel>& p) { return !Usable(p.Get()); });
}

UIPanel* PanelManager::Create(std::string_view name, UILayer layer) {
    if (layer == UILayer::Background) {
        // The background layer holds scenes (the panorama), which are not panels.
        Log::Error("panels: '" + std::string(name) + "' cannot open on the background layer");
        return nullptr;
    }
    Node* layerNode = mRoot->Layer(layer);
    if (!layerNode) {
        Log::Error("panels: the UI root has no layer to open '" + std::string(name) + "' on");
        return nullptr;
    }
    auto factory = Factories().find(name);
    Node* node = nullptr;
    if (mLibrary->Has(name)) {
        auto inst = mLibrary->Instantiate(name, layerNode);
        if (!inst.ok()) {
            Log::Error("panels: cannot open '" + std::string(name) + "': " + inst.error());
            return nullptr;
        }
        node = inst.value();
    } else if (factory != Factories().end()) {
        // A panel built entirely in code still gets a full-screen node.
        Log::Warn("panels: no template named '" + std::string(name) + "'; opening an empty panel");
        node = Node::Create(std::string(name), layerNode);
        // Anchors at opposite corners with a zero size delta stretch the node over its whole
        // layer.
        node->Transform().SetAnchors(Vec2{0, 0}, Vec2{1, 1});
        node->Transform().SetSizeDelta(Vec2{0, 0});
        node->SetTemplateName(std::string(name));
    } else {
        Log::Error("panels: cannot open '" + std::string(name) + "': no template and no panel class");
        return nullptr;
    }
    UIPanel* panel = node->GetComponent<UIPanel>();
    // A panel component already on the instantiated node wins; the registered factory only fills
    // in when there is none.
    if (!panel && factory != Factories().end()) panel = factory->second(*node);
    if (!panel) {
        Log::Error("panels: template '" + std::string(name) +
                   "' has no panel script and no panel class is registered");
        // The node is already attached to the layer but not tracked in mPanels, so it has to be
        // removed here or it would stay behind.
        node->DestroyImmediate();
        return nullptr;
    }
    // Identity and tracking are set before any lifecycle hook runs, so GetPanel can already find
    // the panel from inside OnInit.
    panel->mPanelName = std::string(name);
    panel->mLayer = layer;
    panel->mManager = this;
    mPanels.emplace_back(panel);
    return panel;
}

UIPanel* PanelManager::Open(std::string_view name, std::shared_ptr<UIPanelData> data, UILayer layer,
                            bool singleInstance) {
    // Reopening an existing panel runs OnOpen and OnShow but not OnInit, and the layer argument is
    // ignored: the panel stays where it was created.
    if (singleInstance)
        if (UIPanel* existing = GetPanel(name)) {
            Ref<UIPanel> ref(existing);
            GuardedCall("OnOpen", [&] { existing->OnOpen(data); });
            if (!Usable(ref.Get())) return nullptr;
            Show(existing);
            return Usable(ref.Get()) ? existing : nullptr;
        }
    UIPanel* panel = Create(name, layer);
    if (!panel) return nullptr;
    // Each hook may close or destroy the panel, so the Ref is checked after every one before the
    // raw pointer is used again. A panel that did not survive is reported as null.
    Ref<UIPanel> ref(panel);
    GuardedCall("OnInit", [&] { panel->OnInit(data); });
    if (!Usable(ref.Get())) return nullptr;
    GuardedCall("OnOpen", [&] { panel->OnOpen(data); });
    if (!Usable(ref.Get())) return nullptr;
    Show(panel);
    return Usable(ref.Get()) ? panel : nullptr;
}

void PanelManager::Show(UIPanel* panel) {
    if (!Usable(panel)) return;
    Node* node = panel->node();
    // Moving to the last sibling draws the panel above the others on its layer.
    node->SetAsLastSibling();
    node->SetActive(true);
    panel->mShown = true;
    // The counter only grows, so a reshown panel outranks the rest: with orders 1, 2 and 3,
    // showing the first again gives it 4 and makes it the TopPanel candidate.
    panel->mShowOrder = ++mShowCounter;
    // Shown on every open, even when already visible: panels guard their own
    // show animation.
    GuardedCall("OnShow", [panel] { panel->OnShow(); });
}

void PanelManager::Hide(UIPanel* panel) {
    if (!Usable(panel) || !panel->mShown) return;
    Ref<UIPanel> ref(panel);
    // Cleared before the hook, so a nested Hide from OnHide returns at once.
    panel->mShown = false;
    // Reset before the hook, so only a request made during this OnHide keeps the node active
    // afterwards.
    panel->mKeepActiveAfterHide = false;
    GuardedCall("OnHide", [panel] { panel->OnHide(); });
    // The Ref is tested first because OnHide may have destroyed the panel, and the other two
    // checks read its members.
    if (ref && !panel->mKeepActiveAfterHide && !panel->mClosed) panel->node()->SetActive(false);
}

void PanelManager::Close(UIPanel* panel) {
    if (!Usable(panel)) return;
    Ref<UIPanel> ref(panel);
    if (panel->mShown) {
        panel->mShown = false;
        GuardedCall("OnHide", [panel] { panel->OnHide(); });
        // OnHide may itself have closed the panel. That nested call has already run the remaining
        // steps, so stopping here keeps OnClose from running twice.
        if (!ref || panel->mClosed) return;
    }
    // Set before OnClose, so a nested Close does nothing and GetPanel no longer finds this panel;
    // opening the same name from the hook creates a fresh one.
    panel->mClosed = true;
    GuardedCall("OnClose", [panel] { panel->OnClose(); });
    if (!ref) return;
    // Out of sight and out of reach at once; deleted at the end of the frame.
    panel->node()->SetActive(false);
    panel->node()->Destroy();
    Prune();
}

void PanelManager::Show(std::string_view name) {
    // A name with no live panel yields null, which the pointer overload ignores; Hide and Close by
    // name work the same way.
    Show(GetPanel(name));
}
void PanelManager::Hide(std::string_view name) {
    Hide(GetPanel(name));
}
void PanelManager::Close(std::string_view name) {
    Close(GetPanel(name));
}

void PanelManager::CloseAll(UILayer layer) {
    // Panels() returns a separate vector, so the pruning done inside Close does not disturb this
    // loop.
    for (UIPanel* p : Panels(layer)) Close(p);
}

UIPanel* PanelManager::GetPanel(std::string_view name) const {
    Prune();
    UIPanel* best = nullptr;
    for (const auto& r : mPanels) {
        UIPanel* p = r.Get();
        // With several panels of one name the most recently shown wins, hidden ones included; on
        // equal show orders the later created one is taken.
        if (p->PanelName() == name && (!best || p->mShowOrder >= best->mShowOrder)) best = p;
    }
    return best;
}

UIPanel* PanelManager::TopPanel(UILayer layer) const {
    Prune();
    UIPanel* best = nullptr;
    for (const auto& r : mPanels) {
        UIPanel* p = r.Get();
        // The hierarchy check also rules out a panel that is marked shown but sits under an
        // inactive ancestor.
        if (p->Layer() != layer || !p->IsShown() || !p->node()->ActiveInHierarchy()) continue;
        if (!best || p->mShowOrder > best->mShowOrder) best = p;
    }
    return best;
}

std::vector<UIPanel*> PanelManager::Panels(UILayer layer) const {
    Prune();
    std::vector<UIPanel*> out;
    // Results come in creation order, not show order.
    for (const auto& r : mPanels)
        if (r->Layer() == layer) out.push_back(r.Get());
    return out;
}

}  // namespace Eng
