// JConfigData: the contact and link configuration of the update-check answer.
#pragma once

#include <string>

#include "src/data/Reflect.h"

namespace Qel {

struct JConfigData {
    int time = 0;            // server time
    std::string phone;       // contact phone
    std::string email;       // contact mail
    std::string qq;          // QQ number
    std::string qqtip;       // QQ hint
    std::string qqgroup;     // QQ group
    std::string qqgroupkey;  // QQ group key
    std::string qqgrouptip;  // QQ group hint
    std::string mpname;      // official account name
    int mppay = 0;           // payment flag
    std::string nijiurl;     // link
    std::string scoreurl;    // rating link
    std::string aboutus;     // about text or link
    std::string protocols;   // terms link
    std::string privacys;    // privacy link
    int isapplecheck = 0;    // review flag
    std::string orcode;      // QR-code image name ("netimage:" + this)

    QEL_RECORD(JConfigData, time, phone, email, qq, qqtip, qqgroup, qqgroupkey, qqgrouptip, mpname, mppay,
               nijiurl, scoreurl, aboutus, protocols, privacys, isapplecheck, orcode)
};

}  // namespace Qel
