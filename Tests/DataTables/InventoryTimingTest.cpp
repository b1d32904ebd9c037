#include "Base/Common/DataAccess/InventoryRebootTiming.h"
#include "Base/Common/Entities/Configuration/InventoryTiming.h"
#include "Tests/DataTables/DataTablesFixture.h"

#include <optional>

namespace {

using Korvel::Common::ScheduleInfo;
using namespace std::chrono;

class InventoryTimingTest : public Korvel::Testing::DataTablesTest {
protected:
    void SetUp() override {
        DataTablesTest::SetUp();
        Sql("CREATE TABLE DATA (id INTEGER NOT NULL, name TEXT NOT NULL, value TEXT NOT NULL,"
            " CONSTRAINT PK_DATA_id PRIMARY KEY (id), CONSTRAINT UK_DATA_name UNIQUE (name));");
        schedule.period = 3600s;
        schedule.startTime = sys_seconds{seconds{kStart}};
        root.clock->Set(system_clock::from_time_t(kStart) + 5000s);
    }
    static constexpr std::time_t kStart = 1700000000;
    ScheduleInfo schedule;
};

TEST_F(InventoryTimingTest, RebootPlacesTheNextRunAfterTheStoredLastRun) {
    const auto start = system_clock::from_time_t(kStart);
    Sql("INSERT INTO DATA (name, value) VALUES ('TABULO_INVENTORY', '" + std::to_string(kStart + 3700) +
        "'), ('VOLTARO_INVENTORY', '" + std::to_string(kStart + 3500) + "')");
    EXPECT_EQ(CheckInventoryNextExecutionReboot("TABULO_INVENTORY", schedule), start + 7200s);
    EXPECT_EQ(CheckInventoryNextExecutionReboot("VOLTARO_INVENTORY", schedule), start + 3600s);
    // No schedule or no usable period: no adjustment.
    EXPECT_EQ(CheckInventoryNextExecutionReboot("TABULO_INVENTORY", std::nullopt), system_clock::time_point{});
    schedule.period = 0s;
    EXPECT_EQ(CheckInventoryNextExecutionReboot("TABULO_INVENTORY", schedule), system_clock::time_point{});
}

TEST_F(InventoryTimingTest, NothingStoredMeansNoAdjustment) {
    EXPECT_EQ(CheckInventoryNextExecutionReboot("FILREX_INVENTORY", schedule), system_clock::time_point{});
    Sql("INSERT INTO DATA (name, value) VALUES ('FILREX_INVENTORY', '0')");
    EXPECT_EQ(CheckInventoryNextExecutionReboot("FILREX_INVENTORY", schedule), system_clock::time_point{});

    EXPECT_EQ(CheckInventoryNextExecutionInit(schedule), schedule);
    EXPECT_EQ(CheckInventoryNextExecutionInit(std::nullopt), std::nullopt);
}

}  // namespace
