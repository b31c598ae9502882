// Platform::PanelLogin: the account form of the login screen: name and password (blanks
// removed as they are typed), login and register. The remembered account name is
// prefilled, and the password when the protected credential storage holds one (or an
// older record still carries it). After a login the name is remembered, and the password
// only in the protected storage.
#pragma once

#include <string>

#include "src/core/UIElementExt.h"

namespace Eng {
class Button;
class InputField;
}  // namespace Eng

namespace Platform {

class PanelLogin : public Qel::UIElementExt {
public:
    Eng::InputField* IFName = nullptr;  // account name
    Eng::InputField* IFPass = nullptr;  // password
    Eng::Button* BtnLogin = nullptr;
    Eng::Button* BtnRegister = nullptr;

    void ReqLogin(const std::string& name, const std::string& pass);
    void ReqRegister(const std::string& name, const std::string& pass);

protected:
    void Awake() override;

private:
    static void RemoveBlanksAsTyped(Eng::InputField* field);
    void Remember(const std::string& name, const std::string& pass);
};

}  // namespace Platform
