// JUserInfo: the game server's user record (answer of the login commands).
#pragma once

#include <string>

#include "src/data/Reflect.h"

namespace Qel {

struct JUserInfo {
    int uid = 0;           // user id; logged in when > 0
    std::string token;     // session token of the game server
    std::string username;  // account name
    std::string nickname;  // display name
    std::string headurl;   // avatar address
    int sex = 0;           // sex
    int age = 0;           // age

    QEL_RECORD(JUserInfo, uid, token, username, nickname, headurl, sex, age)
};

}  // namespace Qel
