// JGoodInfo's lookup of its good.
#include "src/data/IDataContext.h"
#include "src/data/JGameDataMaps.h"
#include "src/data/JGoodMap.h"

namespace Qel {

std::shared_ptr<JGoodMap> JGoodInfo::GetGoodData() {
    // Only a found record ends the searching: while pGood is null, each call looks goodsid up
    // again, so an early call without maps does no lasting harm.
    if (!pGood) {
        if (const JGameDataMaps* maps = DataContext::BaseMaps())
            pGood = maps->GoodContainer().GetMapDataById(goodsid, true);
    }
    return pGood;
}

std::string JGoodInfo::Title() {
    auto good = GetGoodData();
    return good ? good->title : std::string();
}

}  // namespace Qel
