// PanelDataHolder<D>: the private data field behind a panel's mData property. It keeps
// the data the panel was opened with when it is a D, and otherwise (null, or a record of
// another class) makes and keeps a D with defaults on first use.
//
//   PanelDataHolder<UIReadPanelData> mDataHolder;
//   UIReadPanelData& mData() { return mDataHolder.Get(); }
//   void OnInit(std::shared_ptr<Eng::UIPanelData> data) override { mDataHolder.Set(data); ... }
#pragma once

#include <memory>

#include "engine/scene/panels/UIPanelData.h"

namespace Qel {

template <class D>
class PanelDataHolder {
public:
    // Keeps `data` when it is a D; otherwise the next Get makes a default D.
    void Set(const std::shared_ptr<Eng::UIPanelData>& data) { mValue = std::dynamic_pointer_cast<D>(data); }
    void Set(std::shared_ptr<D> data) { mValue = std::move(data); }
    D& Get() { return *Ptr(); }
    const std::shared_ptr<D>& Ptr() {
        if (!mValue) mValue = std::make_shared<D>();
        return mValue;
    }
    // True when data was handed over or made.
    bool HasValue() const { return mValue != nullptr; }

private:
    std::shared_ptr<D> mValue;  // the panel's data
};

}  // namespace Qel
