// JRoledata and JRoleDataInfo: the roles on stage for one content item.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/data/JBginfo.h"
#include "src/data/Reflect.h"

namespace Qel {

struct JRoleMap;

struct JRoleDataInfo {
    int roleid = 0;                                       // role
    int typeid_ = 0;                                      // key "typeid": -1 takes the role off the stage
    int front = 0;                                        // carried, not read
    std::string emoji;                                    // animation to play; empty means "emoji_stand"
    std::string spinecover;                               // portrait asset; empty means the role's own
    eBGDynamicType showtype = eBGDynamicType::TYPE_NULL;  // portrait effect
    std::vector<int> focus;                               // target position (x, y) of a scale effect
    float rate = 0;                                       // target scale factor of a scale effect
    float initrate = 0;                                   // starting scale factor when > 0
    eMoveDirect moveto = eMoveDirect::TYPE_NULL;          // slide axis
    int distance = 0;                                     // slide target coordinate
    float time = 0;                                       // effect duration, seconds; <= 0 no animation

    // Not stored: the loaded portrait template and the reading controller's lookup of a
    // loaded template by asset name (opaque here; the reading layer owns their type).
    std::shared_ptr<void> TargetObj;
    std::function<std::shared_ptr<void>(const std::string&)> FuncTargetSpine;

    bool operator==(const JRoleDataInfo& o) const { return roleid == o.roleid; }
    int foucsX() const { return focus.size() == 2 ? focus[0] : 0; }
    int foucsY() const { return focus.size() == 2 ? focus[1] : 0; }
    // The role record (looked up once when roleid > 0), or null.
    std::shared_ptr<JRoleMap> RoleMap() const;
    // spinecover (or the role's) with every "_spine" removed; "" when neither exists.
    std::string SpinePath() const;

    QEL_RECORD(JRoleDataInfo, roleid, typeid_, front, emoji, spinecover, showtype, focus, rate, initrate,
               moveto, distance, time)

private:
    mutable std::shared_ptr<JRoleMap> mRoleMap;  // cached lookup
    mutable bool mRoleLooked = false;            // whether the lookup ran
};

struct JRoledata {
    std::shared_ptr<JRoleDataInfo> say;              // the speaking role; absent for narration
    std::vector<std::shared_ptr<JRoleDataInfo>> to;  // every role on stage, in order

    bool IsNotNull() const { return say != nullptr || !to.empty(); }

    QEL_RECORD(JRoledata, say, to)
};

}  // namespace Qel
