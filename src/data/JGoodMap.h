// JGoodMap and JGoodInfo: the goods of the base data package and a quantity of one good.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/data/Reflect.h"

namespace Qel {

// Kind of good.
enum class eGoodType : int32_t {
    Normal = 0,
    Pay = 1,
    Furniture = 2,
    FurnitureMaterial = 3,
    CookGoods = 4,
    CookMaterial = 5,
    ExploreTool = 6,
    TripTool = 7,
    Recipes = 8,
    RoomType = 9,
    Drawing = 10,
    Book = 11,
    Gift = 13,
};

struct JGoodMap;

struct JGoodInfo {
    int goodsid = 0;                  // good
    int goodsnum = 0;                 // quantity
    int hasnum = 0;                   // quantity held
    int unlock = 0;                   // 1 when unlocked
    int level = 0;                    // level
    int minnum = 0;                   // minimum quantity
    int maxnum = 0;                   // maximum quantity
    int day = 0;                      // days
    std::string intro;                // description
    int price = 0;                    // price
    int org_price = 0;                // original price
    int decprice = -1;                // reduced price; -1 for none
    std::shared_ptr<JGoodMap> pGood;  // the good's record, looked up on first use

    bool operator==(const JGoodInfo& o) const { return goodsid == o.goodsid; }
    // pGood, looked up by goodsid the first time it is missing.
    std::shared_ptr<JGoodMap> GetGoodData();
    // The good's title, "" when it has no record.
    std::string Title();
    bool NotNull() const { return goodsid > 0; }
    int Key() const { return goodsid; }
    void Unlock() { unlock = 1; }

    QEL_RECORD(JGoodInfo, goodsid, goodsnum, hasnum, unlock, level, minnum, maxnum, day, intro, price,
               org_price, decprice, pGood)
};

struct JGoodMap {
    int goodsid = 0;                                    // good id
    int pgoodsid = 0;                                   // parent good
    int novelid = 0;                                    // novel
    int cid = 0;                                        // category
    eGoodType type = eGoodType::Normal;                 // kind
    std::string platform;                               // platform
    int iconid = 0;                                     // icon id
    int imgid = 0;                                      // picture id
    std::string title;                                  // name
    std::string intro;                                  // description
    int price = 0;                                      // price
    int holdtime = 0;                                   // hold time
    int sort = 0;                                       // sort order
    std::string icon;                                   // icon
    int quality = 0;                                    // quality
    int themeid = 0;                                    // theme
    int minnum = 0;                                     // minimum quantity
    int maxnum = 0;                                     // maximum quantity
    int uplevel = 0;                                    // upgrade level
    int star = 0;                                       // stars
    std::vector<std::shared_ptr<JGoodInfo>> materials;  // materials
    int cost = 0;                                       // cost
    int profit = 0;                                     // profit
    float profitrate = 0;                               // profit rate
    std::vector<std::shared_ptr<JGoodInfo>> sublist;    // contents
    int fastprice = 0;                                  // fast price
    std::string lockdesc;                               // text for a locked good
    int unlock = 0;                                     // 1 when unlocked

    int ModelId() const { return goodsid; }
    const std::string& LockDesc() const { return lockdesc; }

    QEL_RECORD(JGoodMap, goodsid, pgoodsid, novelid, cid, type, platform, iconid, imgid, title, intro, price,
               holdtime, sort, icon, quality, themeid, minnum, maxnum, uplevel, star, materials, cost, profit,
               profitrate, sublist, fastprice, lockdesc, unlock)
};

}  // namespace Qel
