// Eng::PanelManager: opens panels by name on the Common or Popup layer of a UIRoot.
// A panel is the instance of the template named like the panel with a UIPanel
// component on its root (from the template's "script" or from the factory
// registered under the name). Lifecycle order: OnInit once, OnOpen, OnShow; Hide ->
// OnHide; Close -> OnHide (when shown), OnClose, deferred destroy.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/scene/UILayer.h"
#include "engine/scene/panels/UIPanel.h"
#include "engine/scene/panels/UIPanelData.h"

namespace Eng {

class TemplateLibrary;
class UIRoot;

class PanelManager {
public:
    explicit PanelManager(UIRoot& root, TemplateLibrary* library = nullptr);
    ~PanelManager();
    PanelManager(const PanelManager&) = delete;
    PanelManager& operator=(const PanelManager&) = delete;

    // The most recently created manager still alive.
    static PanelManager* Current();

    // Makes the panel class attached to panels of `name` whose template has no
    // UIPanel script.
    using PanelFactory = std::function<UIPanel*(Node&)>;
    static void RegisterPanel(std::string name, PanelFactory factory);
    template <class T>
    static void RegisterPanel(std::string name) {
        RegisterPanel(std::move(name), [](Node& node) -> UIPanel* { return node.AddComponent<T>(); });
    }

    // Opens `name`. singleInstance: an open panel of that name is reused (OnOpen
    // again, no second OnInit, brought to the front and shown). Returns null (and
    // logs) when the panel cannot be made; the Background layer takes no panels.
    UIPanel* Open(std::string_view name, std::shared_ptr<UIPanelData> data = nullptr,
                  UILayer layer = UILayer::Common, bool singleInstance = true);
    // Typed open by the panel class's Name constant.
    template <class T>
    T* Open(std::shared_ptr<UIPanelData> data = nullptr, UILayer layer = UILayer::Common,
            bool singleInstance = true) {
        return dynamic_cast<T*>(Open(T::Name, std::move(data), layer, singleInstance));
    }

    void Show(UIPanel* panel);
    void Hide(UIPanel* panel);
    void Close(UIPanel* panel);
    // By name: the topmost open instance of that name.
    void Show(std::string_view name);
    void Hide(std::string_view name);
    void Close(std::string_view name);
    void CloseAll(UILayer layer);

    // The topmost open instance of `name`, or null.
    UIPanel* GetPanel(std::string_view name) const;
    template <class T>
    T* GetPanel() const {
        return dynamic_cast<T*>(GetPanel(T::Name));
    }
    bool IsOpen(std::string_view name) const { return GetPanel(name) != nullptr; }
    // The last shown panel of the layer that is still shown, or null.
    UIPanel* TopPanel(UILayer layer) const;
    // Open panels of a layer, back to front.
    std::vector<UIPanel*> Panels(UILayer layer) const;

    UIRoot& Root() const { return *mRoot; }

private:
    UIPanel* Create(std::string_view name, UILayer layer);
    void Prune() const;

    UIRoot* mRoot;                              // where the layers are
    TemplateLibrary* mLibrary;                  // where panel templates come from
    mutable std::vector<Ref<UIPanel>> mPanels;  // open panels in opening order
    long mShowCounter = 0;                      // stamps UIPanel::mShowOrder
};

}  // namespace Eng
