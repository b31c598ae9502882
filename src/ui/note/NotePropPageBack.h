// NotePropPageBack: one archive page of the notebook (9 slots in PanelProp). A page is
// filled once; later calls leave it as it is.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "src/data/JPanoramaPropInfo.h"

namespace Eng {
class Node;
}

namespace Qel {

class ResLoader;

class NotePropPageBack : public Eng::Component {
public:
    Eng::Node* PanelProp = nullptr;  // the slots' container
    bool mLoaded = false;            // the page has been filled

    // Fills the page with one slot per entry (null entries are locked slots); each
    // entry's id is looked up in the story data (unknown ids are locked slots too).
    void ShowPropList(const std::vector<std::shared_ptr<JPanoramaPropInfo>>& firstList,
                      const std::string& itemObj, ResLoader* loader);
    // A collected prop's slot was clicked: the prop panel shows its picture and text,
    // without archiving it again.
    void OnPropClickAction(std::shared_ptr<JPanoramaPropInfo> info);
};

}  // namespace Qel
