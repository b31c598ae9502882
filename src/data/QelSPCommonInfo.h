// QelSPCommonInfo: the remembered account login, stored under "common".
#pragma once

#include <string>

#include "src/data/Reflect.h"
#include "src/data/SpClass.h"

namespace Qel {

class QelSPCommonInfo : public SpClass {
public:
    std::string account;  // account name
    std::string pass;     // password of an older record (new logins keep it in the credential store)
    int aid = 0;          // announcement id (stored, unused)

    static constexpr const char* KEY = "common";
    std::string GetKey() const override { return KEY; }
    std::string ToJsonText() const override;
    QelSPCommonInfo& SetUserData(std::string a, std::string p) {
        account = std::move(a);
        pass = std::move(p);
        return *this;
    }
    QelSPCommonInfo& SetAid(int id) {
        aid = id;
        return *this;
    }

    QEL_RECORD(QelSPCommonInfo, account, pass, aid)
};

}  // namespace Qel
