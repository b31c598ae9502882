// JTempData: state of this run that is never stored.
#pragma once

#include <memory>

#include "src/data/JNovelInfo.h"
#include "src/data/JUserInfo.h"

namespace Qel {

struct JTempData {
    std::shared_ptr<JUserInfo> UserInfo;    // the logged-in user; null before login and after logout
    std::shared_ptr<JNovelInfo> NovelInfo;  // the novel's state, filled by the home screen

    bool IsLogin() const { return UserInfo && UserInfo->uid > 0; }
};

}  // namespace Qel
