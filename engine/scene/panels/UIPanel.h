// Eng::UIPanel: the base component of a screen managed by the PanelManager. The
// manager drives the lifecycle: OnInit(data) once at creation, OnOpen(data) on every
// open, OnShow() each time it is shown, OnHide() when hidden, OnClose() before the
// deferred destroy.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/UILayer.h"
#include "engine/scene/panels/UIPanelData.h"

namespace Eng {

class PanelManager;

class UIPanel : public Component {
public:
    virtual void OnInit(std::shared_ptr<UIPanelData> data) {}
    virtual void OnOpen(std::shared_ptr<UIPanelData> data) {}
    virtual void OnShow() {}
    virtual void OnHide() {}
    virtual void OnClose() {}

    // The name it was opened by (its template name).
    const std::string& PanelName() const { return mPanelName; }
    UILayer Layer() const { return mLayer; }
    // Shown by the manager and not hidden since.
    bool IsShown() const { return mShown; }
    bool IsClosed() const { return mClosed; }
    PanelManager* Manager() const { return mManager; }

    // Shortcuts through the manager.
    void Show();
    void Hide();
    void Close();

protected:
    // Called inside OnHide by a panel that deactivates its node itself later (after
    // a fade-out); otherwise the manager deactivates the node right after OnHide.
    void KeepActiveAfterHide() { mKeepActiveAfterHide = true; }

private:
    friend class PanelManager;
    std::string mPanelName;             // name opened by
    UILayer mLayer = UILayer::Common;   // layer it lives on
    PanelManager* mManager = nullptr;   // owner of the lifecycle
    bool mShown = false;                // between OnShow and OnHide
    bool mClosed = false;               // OnClose has run
    bool mKeepActiveAfterHide = false;  // set during OnHide
    long mShowOrder = 0;                // when it was last shown, for "topmost"
};

}  // namespace Eng
