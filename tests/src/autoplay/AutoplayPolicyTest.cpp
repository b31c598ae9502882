// The autoplay's choice policies: what each picks, and the policy texts refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/autoplay/AutoplayPolicy.h"

namespace {

using Qel::AutoplayPolicy;

const std::vector<std::string> THREE = {"回教室拿笔记", "我帮你", "回小雨的消息"};

std::vector<size_t> Picks(const std::string& policy, int times,
                          const std::vector<std::string>& options = THREE) {
    auto p = AutoplayPolicy::Parse(policy);
    EXPECT_TRUE(p) << policy << ": " << (p ? "" : p.error());
    std::vector<size_t> out;
    for (int i = 0; p && i < times; ++i) out.push_back(p->Choose(options));
    return out;
}

TEST(AutoplayPolicy, EachPolicyPicksItsOption) {
    struct Case {
        std::string policy;
        std::vector<size_t> picks;
    };
    const std::vector<Case> cases = {
        {"first", {0, 0, 0}},
        {"last", {2, 2, 2}},
        {"2,3,1", {1, 2, 0}},
        {" 3 , 1", {2, 0, 0}},  // a used-up list takes the first option
        {"我帮你,回小雨的消息", {1, 2, 0}},
        {"9", {0, 0, 0}},           // a position past the options takes the first
        {"没有的选项", {0, 0, 0}},  // so does a text that is not offered
        // The witness of an ending as qel-pack lint prints it.
        {"「回小雨的消息」(chapters/01.qel:31) 「我帮你」(chapters/03.qel:29)", {2, 1, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(Picks(c.policy, 3), c.picks) << c.policy;
}

TEST(AutoplayPolicy, RandomIsRepeatableForASeedAndStaysAmongTheOptions) {
    auto a = Picks("random:42", 40), b = Picks("random:42", 40), c = Picks("random:43", 40);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    for (size_t pick : a) EXPECT_LT(pick, THREE.size());
    EXPECT_EQ(Picks("random:7", 5, {"only"}), std::vector<size_t>(5, 0));
}

TEST(AutoplayPolicy, RefusesPoliciesItCannotFollow) {
    for (const char* bad : {"", "random:", "random:x", "random:-1", "0", "1,,2", "2,", "「未完"}) {
        auto p = AutoplayPolicy::Parse(bad);
        EXPECT_FALSE(p) << "'" << bad << "' was accepted";
    }
}

}  // namespace
