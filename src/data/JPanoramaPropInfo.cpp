// Derived values of the scene and prop records.
#include "src/data/JPanoramaPropInfo.h"

#include "src/data/JPanoramaInfo.h"

namespace Qel {

int JPanoramaPropInfo::ToPorID() const {
    // Zero or less counts as unset: toproid 0 with extdata->toproid 7 gives 7.
    if (toproid > 0) return toproid;
    if (extdata && extdata->toproid > 0) return extdata->toproid;
    return 0;
}

const JPanoramaPropExt& JPanoramaPropInfo::Ext() const {
    // Static because a reference to it is returned and must outlive the call; records without
    // extdata share it.
    static const JPanoramaPropExt empty;
    return extdata ? *extdata : empty;
}

const JPanoramaInfoExt& JPanoramaInfo::Ext() const {
    static const JPanoramaInfoExt empty;
    return extdata ? *extdata : empty;
}

}  // namespace Qel
