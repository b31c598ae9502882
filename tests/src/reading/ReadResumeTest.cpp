// The resume rule: which items are read when a chapter is resumed at an item, and which
// music, background and weather the first of them carries.
#include <gtest/gtest.h>

#include "src/reading/UIReadPanel.h"

namespace QelTest {
namespace {

using namespace Qel;
using Items = UIReadPanel::Items;

std::shared_ptr<JConInfo> Con(int conid, std::string bgm, std::string bg, std::optional<eWeatherType> sky) {
    auto item = std::make_shared<JConInfo>();
    item->conid = conid;
    item->bgmfile = std::move(bgm);
    if (!bg.empty()) {
        item->bginfo = std::make_shared<JBginfo>();
        item->bginfo->bgfile = std::move(bg);
    }
    if (sky) {
        item->skyinfo = std::make_shared<JSkyinfo>();
        item->skyinfo->skyid = *sky;
    }
    return item;
}

struct ResumeCase {
    const char* name;        // what the case shows
    int startConid;          // the resume id
    size_t expectCount;      // items returned
    const char* expectBgm;   // music in force
    const char* expectBg;    // background in force
    eWeatherType expectSky;  // weather in force
};

// 1 sets music a, background x, rain; 2 follows everything; 3 turns the music off
// ("clear" counts) and sets weather -2 (counts too); 4 follows; 5 sets background y.
Items Chapter() {
    return {Con(1, "a.ogg", "x.png", eWeatherType::TYPE_RAIN),
            Con(2, "follow", "follow", eWeatherType::TYPE_FOLLOW),
            Con(3, "clear", "", eWeatherType::TYPE_NULL), Con(4, "", "follow", std::nullopt),
            Con(5, "", "y.png", std::nullopt)};
}

TEST(ReadResumeTest, ResumeRuleAccumulatesMusicBackgroundAndWeatherUpToTheItem) {
    const ResumeCase cases[] = {
        {"first item counts its own values", 1, 5, "a.ogg", "x.png", eWeatherType::TYPE_RAIN},
        {"follow keeps what came before", 2, 4, "a.ogg", "x.png", eWeatherType::TYPE_RAIN},
        {"clear music and weather -2 count", 4, 2, "clear", "x.png", eWeatherType::TYPE_NULL},
        {"a later background replaces the earlier one", 5, 1, "clear", "y.png", eWeatherType::TYPE_NULL},
        {"an id not in the chapter gives all items and the whole chapter's state", 99, 5, "clear", "y.png",
         eWeatherType::TYPE_NULL},
    };
    for (const ResumeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Items items = Chapter();
        std::string bg, bgm;
        eWeatherType sky = eWeatherType::TYPE_CLEAR;
        Items left = UIReadPanel::GetLeftContentsByIndex(&items, c.startConid, bg, bgm, sky);
        ASSERT_EQ(left.size(), c.expectCount);
        EXPECT_EQ(bgm, c.expectBgm);
        EXPECT_EQ(bg, c.expectBg);
        EXPECT_EQ(sky, c.expectSky);
        if (c.startConid != 99) {
            EXPECT_EQ(left.front()->conid, c.startConid);
        }
    }
    std::string bg, bgm;
    eWeatherType sky = eWeatherType::TYPE_RAIN;
    EXPECT_TRUE(UIReadPanel::GetLeftContentsByIndex(nullptr, 1, bg, bgm, sky).empty());
    EXPECT_EQ(sky, eWeatherType::TYPE_CLEAR);
}

TEST(ReadResumeTest, FirstResumedItemGetsWhatWasInForceWhereItHasNothingOfItsOwn) {
    // Follows everything: music, background and weather all come from the resume state.
    auto follow = Con(2, "follow", "follow", eWeatherType::TYPE_FOLLOW);
    UIReadPanel::SetShowInfo(*follow, "x.png", "a.ogg", eWeatherType::TYPE_RAIN);
    EXPECT_EQ(follow->bgmfile, "a.ogg");
    EXPECT_EQ(follow->bginfo->bgfile, "x.png");
    EXPECT_EQ(follow->skyinfo->skyid, eWeatherType::TYPE_RAIN);

    // Without records it gets new ones.
    auto bare = Con(3, "", "", std::nullopt);
    UIReadPanel::SetShowInfo(*bare, "x.png", "clear", eWeatherType::TYPE_SNOW);
    EXPECT_EQ(bare->bgmfile, "clear");
    ASSERT_TRUE(bare->bginfo && bare->skyinfo);
    EXPECT_EQ(bare->bginfo->bgfile, "x.png");
    EXPECT_EQ(bare->skyinfo->skyid, eWeatherType::TYPE_SNOW);

    // Its own values stay.
    auto own = Con(4, "b.ogg", "z.png", eWeatherType::TYPE_FOG);
    UIReadPanel::SetShowInfo(*own, "x.png", "a.ogg", eWeatherType::TYPE_RAIN);
    EXPECT_EQ(own->bgmfile, "b.ogg");
    EXPECT_EQ(own->bginfo->bgfile, "z.png");
    EXPECT_EQ(own->skyinfo->skyid, eWeatherType::TYPE_FOG);
}

}  // namespace
}  // namespace QelTest
