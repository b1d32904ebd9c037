#include "Modules/VOLTARO/Entities/InventoryInfo.h"
#include "Modules/VOLTARO/Entities/InventoryJson.h"

#include <gtest/gtest.h>

namespace {

using namespace Korvel::Voltaro;

TEST(VoltaroInventoryRecords, OptionalPartsAreWrittenOnlyWhenTheyHoldSomething) {
    InventoryInfo inventory;
    inventory.id = 7;
    inventory.startDate = 1000;
    inventory.endDate = 2000;
    inventory.device.assetDate = 3000;
    inventory.device.guid = "g";
    inventory.usb.times = -1;
    EXPECT_EQ(static_cast<json::JSON>(inventory).strUgly(),
              R"({"device":{"assetDate":3000,"guid":"g"},"endDate":2000,"id":7,"startDate":1000})");

    inventory.usb.times = 0;
    inventory.software = {{"notepad.exe", 2}};
    DailyHistoryInfo quiet;
    quiet.date = 86400;
    DailyHistoryInfo busy;
    busy.date = 172800;
    busy.hours.push_back({172800, 0.125f, 1.0f / 3, 59.546f, 11});
    inventory.energy = {quiet, busy};
    EXPECT_EQ(static_cast<json::JSON>(inventory).strUgly(),
              R"({"device":{"assetDate":3000,"guid":"g"},"endDate":2000,)"
              R"("energy":[{"date":86400000,"timer":null},)"
              R"({"date":172800000,"timer":[{"date":172800000,"off":0.33,"on":0.13,"planId":11,"sleep":59.55}]}],)"
              R"("id":7,"software":[{"name":"notepad.exe","times":2}],"startDate":1000,"usb":{"times":0}})");
}

TEST(VoltaroInventoryRecords, DecimalFiguresAndNullElements) {
    EXPECT_FLOAT_EQ(SetDecimalFigures(0.125f, 2), 0.13f);
    EXPECT_FLOAT_EQ(SetDecimalFigures(1.0f / 3, 2), 0.33f);
    EXPECT_DOUBLE_EQ(SetDecimalFigures(2.5, 0), 3.0);
    EXPECT_TRUE(VectorToJsonChild(std::vector<DailyHistoryInfo>{}).IsNull());
    struct MaybeNull {
        bool null;
        operator json::JSON() const { return null ? json::JSON() : json::JSON(1); }
    };
    EXPECT_EQ(VectorToJsonChild(std::vector<MaybeNull>{{true}, {false}, {true}, {false}}).strUgly(), "[1,1]");
}

}  // namespace
