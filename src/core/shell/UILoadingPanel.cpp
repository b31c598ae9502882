// UILoadingPanel: the loading overlay singleton.
#include "src/core/shell/UILoadingPanel.h"

#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/panels/PanelManager.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/ui/Text.h"
#include "src/core/JLog.h"

namespace Qel {

namespace {
// Keeps one loading overlay for the run and shows or hides it by moving it and changing its text,
// without opening or closing a panel. Show and Hide both get it through Instance, which returns
// the one held in Slot or builds it under the popup layer.
Eng::Ref<UILoadingPanel>& Slot() {
    static Eng::Ref<UILoadingPanel> overlay;  // the overlay of the run
    return overlay;
}
}  // namespace

UILoadingPanel* UILoadingPanel::Current() {
    return Slot().Get();
}

UILoadingPanel* UILoadingPanel::Instance() {
    if (UILoadingPanel* p = Current()) return p;
    // Without a manager nothing is stored in the slot, so a later call tries again.
    Eng::PanelManager* manager = Eng::PanelManager::Current();
    if (!manager) {
        JLog::E("loading overlay: no panel manager", Name);
        return nullptr;
    }
    Eng::Node* layer = manager->Root().Layer(Eng::UILayer::Popup);
    Eng::Node* node = nullptr;
    auto made = Eng::TemplateLibrary::Instance().Instantiate(Name, layer);
    if (made.ok()) {
        node = made.value();
    } else {
        // Still usable without its art: a plain centred text.
        JLog::E(std::string("loading overlay: ") + made.error(), Name);
        // The text child bears the name Awake looks up and is made before the component is added
        // below.
        node = layer->CreateChild(Name);
        node->Transform().SetSizeDelta(Eng::Vec2{600, 120});
        node->CreateChild("mTvText")->AddComponent<Eng::Text>();
    }
    UILoadingPanel* p = node->GetComponent<UILoadingPanel>();
    // Added only when the node has none, so a template that brings its own keeps a single one.
    if (!p) p = node->AddComponent<UILoadingPanel>();
    Slot() = Eng::Ref<UILoadingPanel>(p);
    return p;
}

void UILoadingPanel::Awake() {
    mTvText = node()->Find<Eng::Text>("mTvText");
    // Made hidden: Show brings it in.
    SetText("");
    Transform().SetAnchoredPosition(HIDDEN_POSITION);
}

void UILoadingPanel::SetText(const std::string& text) {
    if (mTvText) mTvText->SetText(text);
}

void UILoadingPanel::Show(const std::string& text) {
    UILoadingPanel* p = Instance();
    if (!p) return;
    p->SetText(text.empty() ? DEFAULT_TEXT : text);
    // Repeated on each Show, because children added to the layer since the last one would
    // otherwise come after it.
    p->node()->SetAsLastSibling();
    p->Transform().SetAnchoredPosition(Eng::Vec2{0, 0});
}

void UILoadingPanel::Hide() {
    // Goes through Instance, so a Hide before the first Show builds the overlay too.
    UILoadingPanel* p = Instance();
    if (!p) return;
    p->SetText("");
    p->Transform().SetAnchoredPosition(HIDDEN_POSITION);
}

}  // namespace Qel
