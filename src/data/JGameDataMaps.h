// JGameDataMaps: root of the base data package (roles, goods, scenes, props) with its
// lookup containers, each built on first use and then kept.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "src/data/JGoodMap.h"
#include "src/data/JPanoramaInfo.h"
#include "src/data/JPanoramaPropInfo.h"
#include "src/data/JRoleMap.h"
#include "src/data/MapContainer.h"
#include "src/data/Reflect.h"

namespace Qel {

struct JGameDataMaps {
    std::vector<std::shared_ptr<JRoleMap>> roles;              // roles of the story
    std::vector<std::shared_ptr<JGoodMap>> goods;              // goods
    std::vector<std::shared_ptr<JPanoramaInfo>> scenes;        // explorable scenes
    std::vector<std::shared_ptr<JPanoramaPropInfo>> proslist;  // props of the scenes

    // Lookups by roleid, goodsid, sceneid and proid.
    const MapContainer<JRoleMap>& RoleContainer() const;
    const MapContainer<JGoodMap>& GoodContainer() const;
    const MapContainer<JPanoramaInfo>& PanoramaContainer() const;
    const MapContainer<JPanoramaPropInfo>& PropContainer() const;

    QEL_RECORD(JGameDataMaps, roles, goods, scenes, proslist)

private:
    // Not stored: the containers, built on first use (main thread).
    mutable std::optional<MapContainer<JRoleMap>> mRoles;
    mutable std::optional<MapContainer<JGoodMap>> mGoods;
    mutable std::optional<MapContainer<JPanoramaInfo>> mScenes;
    mutable std::optional<MapContainer<JPanoramaPropInfo>> mProps;
};

}  // namespace Qel
