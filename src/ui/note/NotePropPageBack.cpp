// NotePropPageBack: filling an archive page from the story data's prop records.
#include "src/ui/note/NotePropPageBack.h"

#include "engine/scene/Node.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "src/core/GlobalGameData.h"
#include "src/core/JLog.h"
#include "src/core/UIManager.h"
#include "src/core/panels/UIPropPanelData.h"
#include "src/ui/note/ItemBookProp.h"

namespace Qel {

namespace {
constexpr const char* TAG = "NotePropPageBack";
}  // namespace

void NotePropPageBack::ShowPropList(const std::vector<std::shared_ptr<JPanoramaPropInfo>>& firstList,
                                    const std::string& itemObj, ResLoader* loader) {
    if (mLoaded) return;
    // Set before the slots are made, so a later call returns at once even when this one ends
    // early. UINotePanel relies on this when it fills a spread again on each flip.
    mLoaded = true;
    // UINotePanel::MakePage normally sets the container already; the lookup serves pages made
    // another way.
    if (!PanelProp) PanelProp = node()->FindChild("PanelProp");
    if (!PanelProp) {
        JLog::E("PanelProp missing", TAG);
        return;
    }
    const JGameDataMaps* maps = GlobalGameData::MapsData();
    auto& templates = Eng::TemplateLibrary::Instance();
    for (size_t i = 0; i < firstList.size(); ++i) {
        // Stays null for a null entry or when the story data is absent, and ShowInfo then draws a
        // locked slot. The slot shows the story data's record; the entry passed in only supplies
        // the id.
        std::shared_ptr<JPanoramaPropInfo> record;
        if (firstList[i] && maps) record = maps->PropContainer().TryGetData(firstList[i]->proid);
        auto made = templates.Instantiate(itemObj, PanelProp);
        // A template that can't be made ends the filling; the slots made so far stay on the page.
        if (!made.ok()) {
            JLog::E(made.error(), TAG);
            return;
        }
        auto* slot = made.value()->AddComponent<ItemBookProp>();
        Eng::Ref<NotePropPageBack> self(this);
        // The index counts within this page and decides the tilt, so each page starts with a level
        // slot and its second one hangs tilted. Locked slots get the action too, but ShowInfo
        // doesn't attach it.
        slot->ShowInfo(static_cast<int>(i), record, loader, [self](std::shared_ptr<JPanoramaPropInfo> info) {
            if (NotePropPageBack* page = self.Get()) page->OnPropClickAction(std::move(info));
        });
    }
}

void NotePropPageBack::OnPropClickAction(std::shared_ptr<JPanoramaPropInfo> info) {
    if (!info) return;
    // The panel lives with the exploration; it is opened by its registered name.
    auto data = std::make_shared<UIPropPanelData>();
    data->propInfo = std::move(info);
    if (!UIManager::Open(UIPropPanelData::PanelName, data))
        JLog::E(std::string("档案道具面板打开失败：") + UIPropPanelData::PanelName, TAG);
}

}  // namespace Qel
