#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Modules/TABULO/DataAccess/OSTypeDBSeeker.h"
#include "Modules/TABULO/DataAccess/TabuloDataSource.h"
#include "Modules/TABULO/DataAccess/TabuloDataSourceV2.h"
#include "Modules/TABULO/FILREX/Data/FilrexDataSource.h"
#include "Tests/Tabulo/TabuloTesting.h"

namespace {

using namespace Korvel::Common;
using Korvel::Tabulo::FilrexStatus;
using Korvel::Tabulo::OSTypeDBSeeker;
using Korvel::Tabulo::TabuloDataSource;
using Korvel::Tabulo::TabuloDataSourceV2;
using Korvel::Tabulo::TimePointStatus;
using Korvel::Tabulo::V2::FilrexDataSource;
using Korvel::Testing::FindLogLines;
using std::chrono::seconds;

using TimePoint = std::chrono::system_clock::time_point;

SoftwareRegisteredInfo Software(const std::string& name, std::int64_t installedAt) {
    SoftwareRegisteredInfo record;
    record.name = name;
    record.version = "1.0";
    record.manufacturer = "Maker";
    record.date = TimePoint(seconds(installedAt));
    record.size = 2048;
    record.patch = name == "patch";
    return record;
}

class TabuloDataTest : public Korvel::Testing::TabuloFixture {
protected:
    std::string Rows() { return Sql("SELECT name,value FROM TABULO_DATA ORDER BY name;"); }
    // Makes every insert of a software named "refused" fail.
    void RefuseSoftwareNamed(const std::string& name) {
        Sql("CREATE TRIGGER refuse BEFORE INSERT ON TABULO_REGISTERED_SOFTWARE WHEN NEW.name = '" + name +
            "' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    }
};

TEST_F(TabuloDataTest, TheOlderAccessorFillsOnlyTheMissingDefaults) {
    EXPECT_EQ(TabuloDataSourceV2::getInventoryChangePeriod(), 0u);
    { TabuloDataSource source(factory.database); }
    EXPECT_EQ(Rows(), "inventory_changed_period|3600\nlast_inventory_changed|0\nscheduled_inventory_id|0");
    EXPECT_EQ(TabuloDataSourceV2::getInventoryChangePeriod(), 3600u);

    Sql("UPDATE TABULO_DATA SET value='600' WHERE name='inventory_changed_period';");
    TabuloDataSource again(factory.database);
    EXPECT_EQ(again.getInventoryChangePeriod(), 600);
    EXPECT_EQ(Rows(), "inventory_changed_period|600\nlast_inventory_changed|0\nscheduled_inventory_id|0");
}

TEST_F(TabuloDataTest, TheWaitingPeriodCountsFromTheLastChange) {
    const TimePoint now = root.clock->Now();
    struct Case {
        std::int64_t secondsAgo;
        bool waiting;
    };
    for (const Case c : {Case{0, false}, Case{1, true}, Case{3600, true}, Case{3601, false}}) {
        {
            TabuloDataSource source(factory.database);
            source.updateLastInventoryChanged(now - seconds(c.secondsAgo));
        }
        TabuloDataSource source(factory.database);
        EXPECT_EQ(source.waitingTime(), c.secondsAgo);
        EXPECT_EQ(source.checkWaitingPeriod(), c.waiting) << c.secondsAgo;
    }
}

TEST_F(TabuloDataTest, ANonNumberReadsAsZeroWithItsMessage) {
    Sql("INSERT INTO TABULO_DATA (name, value) VALUES ('inventory_changed_period', 'abc');");
    EXPECT_EQ(TabuloDataSourceV2::getInventoryChangePeriod(), 0u);
    const auto lines = FindLogLines(root.LogFile(), "Unable to Get inventory_changed_period: ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "ERR");
}

TEST_F(TabuloDataTest, EveryRowWriterInsertsOnceAndThenUpdates) {
    struct Row {
        const char* name;
        std::function<bool(std::int64_t)> write;
        std::function<std::int64_t()> read;
    };
    const auto at = [](std::int64_t value) { return TimePoint(seconds(value)); };
    const Row rows[] = {
        {"inventory_changed_period", [](auto v) { return TabuloDataSourceV2::updateInventoryChangedPeriod(v); },
         [] { return TabuloDataSourceV2::getInventoryChangePeriod(); }},
        {"last_inventory_changed", [&](auto v) { return TabuloDataSourceV2::updateLastInventoryChanged(at(v)); },
         [] { return TabuloDataSourceV2::getLastInventoryChanged(); }},
        {"scheduled_inventory_id", [](auto v) { return TabuloDataSourceV2::updateScheduleInventoryID(v); },
         [] { return TabuloDataSourceV2::getLastScheduleInventoryID(); }},
        {"filrex_last_inventory", [&](auto v) { return TabuloDataSourceV2::updateFilrexCompletoLastInventory(at(v)); },
         [] { return TabuloDataSourceV2::getFilrexCompletoLastInventory(); }},
        {"datetime_last_inventory", [&](auto v) { return TabuloDataSourceV2::updateDateTimeLastInventory(at(v)); },
         [] { return TabuloDataSourceV2::getDateTimeLastInventory(); }},
        {"Amount_Inventories_Executed_On_Day",
         [](auto v) { return TabuloDataSourceV2::updateAmountInventoriesExecutedOnDay(v); },
         [] { return TabuloDataSourceV2::getAmountInventoriesExecutedOnDay(); }},
        {"Amount_Attempts_Executed_On_Time_Slot",
         [](auto v) { return TabuloDataSourceV2::updateAmountAttemptsExecutedOnTimeSlot(v); },
         [] { return TabuloDataSourceV2::getAmountAttemptsExecutedOnTimeSlot(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.read(), 0);
        ASSERT_TRUE(row.write(1700000000));
        ASSERT_TRUE(row.write(1700000321));
        EXPECT_EQ(row.read(), 1700000321);
        EXPECT_EQ(Sql(std::string("SELECT count(*), value FROM TABULO_DATA WHERE name='") + row.name + "';"),
                  "1|1700000321");
    }
}

TEST_F(TabuloDataTest, TheNewerCheckWritesTheDefaultsWhereTheyReadZero) {
    TabuloDataSourceV2::checkTabuloDataTable();
    EXPECT_EQ(Rows(),
              "filrex_last_inventory|0\ninventory_changed_period|3600\nlast_inventory_changed|0\n"
              "scheduled_inventory_id|0");
}

TEST_F(TabuloDataTest, TheDeviceKindComesFromTheDataTable) {
    EXPECT_EQ(OSTypeDBSeeker().GetOSType(), -1);
    for (const auto& [text, kind] : std::vector<std::pair<std::string, int>>{
             {"Server", 2}, {"Laptop", 1}, {"Workstation", 0}, {"server", -1}, {"", -1}}) {
        AgentData(factory.database, "DATA").SetString("OPERATING_SYSTEM_TYPE", text);
        EXPECT_EQ(OSTypeDBSeeker().GetOSType(), kind) << text;
    }
}

TEST_F(TabuloDataTest, BothSoftwareWritersReplaceTheRowsOrKeepTheOldOnes) {
    using Writer = std::function<bool(const std::vector<SoftwareRegisteredInfo>&)>;
    const std::pair<const char*, Writer> writers[] = {
        {"older",
         [this](const auto& records) { return TabuloDataSource(factory.database).ReplaceRegistredSoftware(records); }},
        {"newer", [](const auto& records) { return TabuloDataSourceV2::ReplaceRegistredSoftware(records); }},
    };
    RefuseSoftwareNamed("refused");
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(write({Software("editor", 1600000000), Software("patch", 1600000500)}));
        ASSERT_TRUE(write({Software("browser", 1700000000)}));
        const std::string kept = "browser|1700000000|0|Maker|2048";
        EXPECT_EQ(Sql("SELECT name,install_date,is_patch,publisher,size FROM TABULO_REGISTERED_SOFTWARE;"), kept);
        EXPECT_FALSE(write({Software("viewer", 1), Software("refused", 2)}));
        EXPECT_EQ(Sql("SELECT name,install_date,is_patch,publisher,size FROM TABULO_REGISTERED_SOFTWARE;"), kept);
    }
    EXPECT_EQ(FindLogLines(root.LogFile(), "Error Replace Registered Software: ").size(), 1u);
    EXPECT_EQ(FindLogLines(root.LogFile(), "Create table error: ").size(), 1u);
}

TEST_F(TabuloDataTest, TheHarvestStateTableHoldsOneRow) {
    EXPECT_EQ(TabuloDataSource(factory.database).GetFilrexStatus(), "");
    EXPECT_EQ(FilrexDataSource::GetStatus(), FilrexStatus::NONE);
    const auto row = [this] {
        return Sql("SELECT id,id_state_harverting,date_begin,date_modified,date_end FROM FILREX2_CURRENT_STATUS;");
    };
    ASSERT_TRUE(FilrexDataSource::SetStatus(FilrexStatus::HARVERSTING, 100, TimePointStatus::BEGIN));
    EXPECT_EQ(row(), "1|3|100||");
    ASSERT_TRUE(FilrexDataSource::SetStatus(FilrexStatus::SAVE_BUFFER, 200, TimePointStatus::MODIFIED));
    EXPECT_EQ(row(), "1|4|100|200|");
    ASSERT_TRUE(FilrexDataSource::SetStatus(FilrexStatus::GENERATING_JSON, 300, TimePointStatus::MODIFIED));
    EXPECT_EQ(row(), "1|5|100|300|");
    ASSERT_TRUE(FilrexDataSource::SetStatus(FilrexStatus::DONE, 400, TimePointStatus::END));
    EXPECT_EQ(row(), "1|2|100|300|400");
    EXPECT_EQ(FilrexDataSource::GetStatus(), FilrexStatus::DONE);
}

TEST_F(TabuloDataTest, AFailingStateQueryReadsAsNone) {
    ASSERT_TRUE(FilrexDataSource::SetStatus(FilrexStatus::HARVERSTING, 100, TimePointStatus::BEGIN));
    Sql("DROP TABLE FILREX2_CURRENT_STATUS;");
    EXPECT_EQ(FilrexDataSource::GetStatus(), FilrexStatus::NONE);
    EXPECT_EQ(FindLogLines(root.LogFile(), "Unable to Get Status FILREX: ").at(0).level, "ERR");
    EXPECT_FALSE(FilrexDataSource::SetStatus(FilrexStatus::DONE, 1, TimePointStatus::END));
    EXPECT_EQ(FindLogLines(root.LogFile(), "Unable to Insert FILREX Status: ").size(), 1u);
}

}  // namespace
