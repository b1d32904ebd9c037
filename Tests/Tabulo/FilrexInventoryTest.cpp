#include "Base/Common/IdentificationSystem/FirstInventory/PhysicalDiskInfo.h"
#include "Base/Common/Platform/Platform.h"
#include "Modules/TABULO/FILREX/Data/FilrexDataSource.h"
#include "Modules/TABULO/FILREX/FilrexInventory.h"
#include "Tests/Tabulo/TabuloTesting.h"

#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Korvel::Tabulo::V2::ConfigScan;
using Korvel::Tabulo::V2::FilrexInventory;

class FilrexInventoryTest : public Korvel::Testing::TabuloFixture {
protected:
    FilrexInventoryTest() {
        root.commandRunner->Answer("scutil --get ComputerName", "H\n");
        // Every change of the run-state row is copied into a trace table.
        Sql("CREATE TABLE trace (n INTEGER PRIMARY KEY AUTOINCREMENT, state INTEGER);"
            "CREATE TRIGGER trace_insert AFTER INSERT ON FILREX2_CURRENT_STATUS BEGIN "
            "INSERT INTO trace (state) VALUES (NEW.id_state_harverting); END;"
            "CREATE TRIGGER trace_update AFTER UPDATE ON FILREX2_CURRENT_STATUS BEGIN "
            "INSERT INTO trace (state) VALUES (NEW.id_state_harverting); END;");
        File("one.txt");
        File("two.txt");
    }
    void File(const std::string& name) {
        fs::create_directories(tree);
        std::ofstream(tree / name) << "x";
    }

    struct Result {
        std::vector<std::string> paths;
        std::vector<std::thread::id> threads;
        bool success = false;
    };
    Result Run(bool incremental, const std::function<void(FilrexInventory&)>& adjust = {}) {
        Result result;
        FilrexInventory run(
            [&](const std::string& path) {
                result.paths.push_back(path);
                result.threads.push_back(std::this_thread::get_id());
            },
            "guid-9");
        run.SetConfig(ConfigScan::IncludePath, {tree.string()});
        run.SetConfig(ConfigScan::IncludeExtension, {".txt"});
        run.SetConfig(ConfigScan::ExcludePath, {});
        if (adjust) adjust(run);
        run.StartHarvester(incremental);
        result.success = run.IsSuccess();
        return result;
    }
    std::string States() {
        std::string states = Sql("SELECT group_concat(state, ',') FROM (SELECT state FROM trace ORDER BY n);");
        Sql("DELETE FROM trace;");
        return states;
    }
    std::string Baseline() { return Sql("SELECT file_name FROM FILREX2_LAST_INVENTORY ORDER BY 1;"); }
    std::string Encrypted() const { return (root.ServiceDir("temp") / "H.filrex.jsonfilrex").string(); }

    fs::path tree = root.Root() / "tree";
};

TEST_F(FilrexInventoryTest, ACompleteRunPassesItsStatesAndLeavesTheTempTablesAlone) {
    Sql("INSERT INTO FILREX2_FILE_PATH_TEMP (id, path) VALUES (7, '/earlier');");
    const auto result = Run(false);
    EXPECT_EQ(States(), "3,4,5,2");
    EXPECT_EQ(Sql("SELECT id, id_state_harverting FROM FILREX2_CURRENT_STATUS;"), "1|2");
    EXPECT_EQ(Sql("SELECT date_begin, date_end FROM FILREX2_CURRENT_STATUS;"), "1709647629|1709647629");
    EXPECT_EQ(result.paths, std::vector<std::string>{Encrypted()});
    EXPECT_EQ(result.threads, std::vector<std::thread::id>{std::this_thread::get_id()});
    EXPECT_TRUE(result.success);
    EXPECT_TRUE(fs::exists(Encrypted()));
    EXPECT_EQ(Baseline(), "one\ntwo");
    EXPECT_EQ(Sql("SELECT id, path FROM FILREX2_FILE_PATH_TEMP;"), "7|/earlier");
}

TEST_F(FilrexInventoryTest, AnIncrementalRunReplacesTheBaseline) {
    Run(false);
    States();
    File("three.txt");
    fs::remove(tree / "one.txt");
    const auto changed = Run(true);
    EXPECT_EQ(States(), "3,4,5,4,2");
    EXPECT_EQ(changed.paths, std::vector<std::string>{Encrypted()});
    EXPECT_TRUE(changed.success);
    EXPECT_EQ(Baseline(), "three\ntwo");

    const auto unchanged = Run(true);
    EXPECT_EQ(States(), "3,4,5,4,2");
    EXPECT_EQ(unchanged.paths, std::vector<std::string>{""});
    EXPECT_TRUE(unchanged.success);
    EXPECT_EQ(Baseline(), "three\ntwo");
}

TEST_F(FilrexInventoryTest, AFailedStepEndsTheRunWithoutADocument) {
    const fs::path blockedZip = root.ServiceDir("temp") / "H.filrexfilrex.zip";
    struct Case {
        const char* what;
        bool incremental;
        const char* refusedTable;  // a trigger refuses inserts here, or none
        bool blockZip;             // a non-empty folder stands where the zip must be written
        const char* states;
        const char* baseline;  // a failed incremental run keeps it for the next one
    };
    const std::vector<Case> cases{
        {"complete save", false, "FILREX2_LAST_INVENTORY", false, "3,4,2", "one\ntwo"},
        {"incremental save", true, "FILREX2_LAST_INVENTORY_TEMP", false, "3,4,2", "one\ntwo"},
        {"incremental packaging", true, nullptr, true, "3,4,5,2", "one\ntwo"},
        {"complete packaging", false, nullptr, true, "3,4,5,2", "one\nthree\ntwo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(tree / "three.txt");
        Run(false);
        States();
        File("three.txt");
        if (c.refusedTable)
            Sql(std::string("CREATE TRIGGER refuse BEFORE INSERT ON ") + c.refusedTable +
                " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
        if (c.blockZip) fs::create_directories(blockedZip / "in_the_way");
        const auto result = Run(c.incremental, [](FilrexInventory& run) { run.GetPrinter().removeTries = 1; });
        if (c.refusedTable) Sql("DROP TRIGGER refuse;");
        fs::remove_all(blockedZip);
        EXPECT_EQ(States(), c.states);
        EXPECT_EQ(result.paths, std::vector<std::string>{""});
        EXPECT_FALSE(result.success);
        EXPECT_EQ(Baseline(), c.baseline);
    }
}

TEST_F(FilrexInventoryTest, TheSettingsAndTheDevices) {
    FilrexInventory run(nullptr, "");
    EXPECT_EQ(FilrexInventory::GetDevices({}),
              std::set<std::string>{Korvel::Common::Platform::SystemPath("/").string()});
    EXPECT_EQ(
        FilrexInventory::GetDevices({Korvel::Common::PhysicalDiskInfo(), Korvel::Common::PhysicalDiskInfo()}).size(),
        1u);
    run.SetConfig(ConfigScan::ExcludeFile, {});
    EXPECT_TRUE(run.GetConfig(ConfigScan::ExcludeFile).empty());
    EXPECT_THROW(run.GetConfig(ConfigScan::ExcludePath), std::out_of_range);
    run.AddConfig(ConfigScan::ExcludePath, {"/b"});
    run.AddConfig(ConfigScan::ExcludePath, {"/a", "/b"});
    EXPECT_EQ(run.GetConfig(ConfigScan::ExcludePath), (std::set<std::string>{"/a", "/b"}));
    run.SetConfig(ConfigScan::ExcludePath, {"/c"});
    EXPECT_EQ(run.GetConfig(ConfigScan::ExcludePath), std::set<std::string>{"/c"});
}

}  // namespace
