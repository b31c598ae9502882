// JRoleMap: a role of the story, from the base data package.
#pragma once

#include <cstdint>
#include <string>

#include "src/data/Reflect.h"

namespace Qel {

// Kind of role.
enum class eRoleType : int32_t { TYPE_ROLE_CONSTAR = 0, TYPE_ROLE_LEAD = 1, TYPE_ROLE_ROADER = 2 };

struct JRoleMap {
    int roleid = 0;                                 // role id
    int novelid = 0;                                // carried
    int lineid = 0;                                 // carried
    std::string rolename = "Na";                    // name plate, chat and notebook name
    std::string intro = "暂无简介";                 // notebook description
    std::string savatar;                            // small avatar picture (chat)
    std::string avatar;                             // avatar picture (chat, notebook)
    std::string img;                                // full picture (notebook)
    int coverid = 0;                                // carried
    int voiceid = 0;                                // carried
    std::string skuids;                             // carried
    int unlock_score = 0;                           // carried
    std::string unlock_keyword;                     // carried
    int age = 0;                                    // shown in the notebook
    int height = 0;                                 // shown in the notebook
    int sex = 0;                                    // carried
    int addtime = 0;                                // carried
    int status = 0;                                 // carried
    std::string headurl2;                           // carried
    std::string spinecover;                         // skeletal-animation asset of the portrait
    std::string smallcover;                         // small cover asset
    std::string introvoice;                         // carried
    std::string skin;                               // carried
    int front = 0;                                  // carried
    eRoleType type = eRoleType::TYPE_ROLE_CONSTAR;  // kind of role
    std::string color;                              // name-plate colour, six hex digits without "#"
    std::string emoji;                              // carried
    int tagid = 0;                                  // carried
    int themeid = 0;                                // carried
    std::string region;                             // carried
    bool unlock = false;                            // unlocked (notebook)

    bool Select = false;  // not stored: notebook list selection

    int ModelId() const { return roleid; }
    bool IsNull() const { return roleid <= 0; }
    bool operator==(const JRoleMap& o) const { return roleid == o.roleid; }
    // Files in the files cache ("file://" form).
    std::string SavatarPath() const;
    std::string AvatarPath() const;
    std::string ImgPath() const;
    // spinecover (or, when empty, that of the role found by roleid) with every "_spine"
    // removed; "" when roleid is 0 or less or nothing is found.
    std::string SpinePath() const;
    // As SpinePath, for smallcover.
    std::string SCoverPath() const;

    QEL_RECORD(JRoleMap, roleid, novelid, lineid, rolename, intro, savatar, avatar, img, coverid, voiceid,
               skuids, unlock_score, unlock_keyword, age, height, sex, addtime, status, headurl2, spinecover,
               smallcover, introvoice, skin, front, type, color, emoji, tagid, themeid, region, unlock)
};

// `text` with every "_spine" removed.
std::string RemoveSpineSuffix(std::string text);

}  // namespace Qel
