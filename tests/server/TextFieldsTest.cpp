// Text fields as UTF-8: form fields that are not strict UTF-8 are refused, and outside-login
// nicknames are cut to 64 UTF-16 units on a character boundary, on both backends.
#include <map>

#include "ServerTestSupport.h"
#include "engine/core/Utf16.h"
#include "engine/io/DevLoginToken.h"

namespace QelTest {
namespace {

class TextFieldsTest : public ServerTest {
protected:
    // An outside login under `name` (a fresh account the first time) with this nickname.
    Json OutsideLogin(const std::string& name, const std::string& nickname) {
        auto it = mTokens.find(name);
        if (it == mTokens.end()) {
            auto token = Eng::DevLoginToken::Make(name);
            if (!token.ok()) return Json();
            it = mTokens.emplace(name, std::make_pair(token->kid, token->macKey)).first;
        }
        return Call(1103, {{"type", "106"},
                           {"openid", it->second.first},
                           {"access_token", it->second.second},
                           {"username", name},
                           {"nickname", nickname}});
    }
    std::map<std::string, std::pair<std::string, std::string>> mTokens;  // name -> openid, access token
};
QEL_SERVER_BACKENDS(TextFieldsTest);

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST_P(TextFieldsTest, OutsideLoginNicknamesAreCutOnACharacterBoundary) {
    if (!Eng::DevLoginToken::Make("x").ok()) GTEST_SKIP() << "development login is off in this build";
    StartServer(true);
    struct Case {
        std::string nickname;
        std::string kept;
    } cases[] = {
        {Repeat("夜", 65), Repeat("夜", 64)},
        {Repeat("夜", 63) + "😀x", Repeat("夜", 63)},  // the pair would straddle unit 64
        {Repeat("夜", 62) + "😀x", Repeat("夜", 62) + "😀"},
        {Repeat("a", 64), Repeat("a", 64)},
    };
    int n = 0;
    for (const auto& c : cases) {
        std::string name = "cut_" + UniqueName() + std::to_string(n++);
        Json first = OutsideLogin(name, c.nickname);
        ASSERT_EQ(first["code"], 1) << first.dump();
        EXPECT_EQ(first["data"]["nickname"], c.kept);
        // What was stored comes back on the next login.
        Json again = OutsideLogin(name, "other");
        ASSERT_EQ(again["code"], 1) << again.dump();
        EXPECT_EQ(again["data"]["nickname"], c.kept);
        EXPECT_EQ(Eng::SanitizeUtf8(again["data"]["nickname"].get<std::string>()), c.kept);
    }
}

TEST_P(TextFieldsTest, FieldsThatAreNotStrictUtf8AreRefused) {
    if (!Eng::DevLoginToken::Make("x").ok()) GTEST_SKIP() << "development login is off in this build";
    StartServer(true);
    const std::string bad[] = {
        "\xC0\xAF",          // overlong "/"
        "\xE0\x80\xAF",      // overlong, three bytes
        "\xED\xA0\x80",      // a surrogate
        "\xF5\x80\x80\x80",  // lead byte past U+10FFFF
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\xE5\xA4",          // truncated
        std::string("a\0b", 3),
    };
    int n = 0;
    for (const auto& b : bad) {
        Json r = OutsideLogin("utf_" + UniqueName() + std::to_string(n++), "名" + b);
        EXPECT_EQ(r["code"], 0) << r.dump();
    }
    // U+FFFD itself and characters outside the BMP are text like any other.
    Json ok = OutsideLogin("utf_" + UniqueName(), "\xEF\xBF\xBD😀");
    EXPECT_EQ(ok["code"], 1) << ok.dump();
}

}  // namespace
}  // namespace QelTest
