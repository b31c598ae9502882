// UIToast: a short text on the popup layer that closes itself after its time. Only one
// toast exists at a time: UIToast::Service (the game's IToastService) closes the open
// one before opening the next.
#pragma once

#include <memory>
#include <string>

#include "src/core/IToastService.h"
#include "src/core/PanelDataHolder.h"
#include "src/core/UIBasePanel.h"
#include "src/core/panels/UIToastData.h"

namespace Eng {
class Text;
}

namespace Qel {

class UIToast : public UIBasePanel {
public:
    static constexpr const char* Name = UIToastData::PanelName;

    // The toast as the rest of the game reaches it.
    class Service final : public IToastService {
    public:
        void ShowToast(const std::string& text, float time) override;
    };

    Eng::Text* TvContent = nullptr;  // the text

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnOpen(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnShow() override;

    UIToastData& mData() { return mDataHolder.Get(); }

private:
    static constexpr float BOX_MARGIN = 36;    // above and below the text together
    PanelDataHolder<UIToastData> mDataHolder;  // the toast's data
    float mBoxHeight = 0;                      // the box's height in the template (one line)
};

}  // namespace Qel
