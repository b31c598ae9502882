// JPanoramaInfo: an explorable scene of the base data package.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "src/data/Reflect.h"

namespace Qel {

struct JPanoramaInfoExt {
    int clearTipShowProp = 0;  // prop placed once no placed prop carries a hint; 0 for none
    int normal2d = 0;          // 1 for a flat 2D scene, otherwise 360 degrees

    QEL_RECORD(JPanoramaInfoExt, clearTipShowProp, normal2d)
};

struct JPanoramaInfo {
    int sceneid = 0;                            // scene id
    int novelid = 0;                            // story id
    std::string bgimg;                          // scene picture (texture resource)
    std::string bgmfile;                        // scene music; empty for none
    std::string title;                          // scene title
    std::string intro;                          // scene text
    std::vector<int> prosids;                   // the scene's props in placement order
    std::vector<int> activeproids;              // props that must be placed before a RequestLeave exit
    std::vector<int> needproids;                // props that must be archived before a RequestLeave exit
    std::shared_ptr<JPanoramaInfoExt> extdata;  // optional

    int ModelId() const { return sceneid; }
    // extdata, or an all-zero one when absent.
    const JPanoramaInfoExt& Ext() const;

    QEL_RECORD(JPanoramaInfo, sceneid, novelid, bgimg, bgmfile, title, intro, prosids, activeproids,
               needproids, extdata)
};

}  // namespace Qel
