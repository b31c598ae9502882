// UIManager: the game's door to the engine panel manager (Eng::PanelManager::Current()):
// opens panels by their Name on the common or popup layer (single-instance by default),
// shows, hides and closes them, and answers "the topmost panel of a layer". Without a
// panel manager every call logs and does nothing.
#pragma once

#include <memory>
#include <string_view>

#include "engine/scene/UILayer.h"
#include "engine/scene/panels/PanelManager.h"
#include "engine/scene/panels/UIPanel.h"
#include "engine/scene/panels/UIPanelData.h"

namespace Qel {

class UIManager {
public:
    // The panel manager of the running game, or null (logged).
    static Eng::PanelManager* Manager();

    // Makes panels named T::Name of class T (when their template has no panel script).
    template <class T>
    static void Register() {
        Eng::PanelManager::RegisterPanel<T>(T::Name);
    }

    static Eng::UIPanel* Open(std::string_view name, std::shared_ptr<Eng::UIPanelData> data = nullptr,
                              Eng::UILayer layer = Eng::UILayer::Common, bool singleInstance = true);
    template <class T>
    static T* Open(std::shared_ptr<Eng::UIPanelData> data = nullptr,
                   Eng::UILayer layer = Eng::UILayer::Common, bool singleInstance = true) {
        return dynamic_cast<T*>(Open(T::Name, std::move(data), layer, singleInstance));
    }

    static void Show(std::string_view name);
    static void Hide(std::string_view name);
    static void Close(std::string_view name);
    static void Show(Eng::UIPanel* panel);
    static void Hide(Eng::UIPanel* panel);
    static void Close(Eng::UIPanel* panel);
    template <class T>
    static void Close() {
        Close(T::Name);
    }

    static Eng::UIPanel* GetPanel(std::string_view name);
    template <class T>
    static T* GetPanel() {
        return dynamic_cast<T*>(GetPanel(T::Name));
    }
    static bool IsOpen(std::string_view name) { return GetPanel(name) != nullptr; }

    // The last shown panel of the layer that is still shown, or null.
    static Eng::UIPanel* TopPanel(Eng::UILayer layer = Eng::UILayer::Common);
    // True when the topmost shown panel of the layer is the one named `name`.
    static bool IsTop(std::string_view name, Eng::UILayer layer = Eng::UILayer::Common);
};

}  // namespace Qel
