#include "Modules/VOLTARO/DataAccess/VoltaroDataSource.h"
#include "Modules/VOLTARO/Inventory/InventoryVoltaro.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/OpensslDecrypt.h"
#include "Tests/Voltaro/VoltaroTesting.h"

#include <filesystem>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace Korvel::Voltaro;
using Korvel::Testing::RunOnHost;
using Korvel::Voltaro::V2::VoltaroDataSource;

class InventoryVoltaroTest : public Korvel::Testing::VoltaroPlanFixture {
protected:
    void StorePolicy(const std::string& fixture = "voltaro/policy/full.json") {
        std::istringstream stream(Korvel::Testing::ReadFixture(fixture));
        ASSERT_TRUE(VoltaroDataSource::UpdatePolicy(PolicyInfo(stream)));
    }
    std::vector<fs::path> Files(const fs::path& folder) const {
        std::vector<fs::path> files;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) files.push_back(entry.path().filename());
        std::sort(files.begin(), files.end());
        return files;
    }
};

TEST_F(InventoryVoltaroTest, TheDocumentReachesTheOutboxZippedAndEncrypted) {
    StorePolicy();
    const std::int64_t now = NowSeconds();
    VoltaroDataSource::SetDataTable(now - 7200, VoltaroDataSource::LAST_INVENTORY_REQUEST);
    VoltaroDataSource::SetPowerStatusTable(2, static_cast<std::int32_t>(now - 7200));
    VoltaroDataSource::SetTrackUSBTable(static_cast<std::int32_t>(now - 60), 3, 1, 0);
    VoltaroDataSource::SetTrackForbiddenPrograms("notepad.exe", -1);

    ASSERT_TRUE(InventoryVoltaro(identification).GenerateInventoryFile());
    const std::string name = "Office Mac.jsonvoltaro-" + std::to_string(now) + ".jsonvoltaro";
    ASSERT_EQ(Files(root.ServiceDir("out")), (std::vector<fs::path>{name}));

    const fs::path archive = root.Root() / "opened.zip";
    ASSERT_EQ(Korvel::Testing::DecryptWithOpenssl(root.ServiceDir("out") / name, archive), 0);
    EXPECT_EQ(RunOnHost("unzip", {"-Z1", archive.string()}), "Office Mac.jsonvoltaro\n");
    const fs::path document = root.Root() / "document.json";
    Korvel::Testing::WriteFile(document, RunOnHost("unzip", {"-p", archive.string(), "Office Mac.jsonvoltaro"}));
    EXPECT_EQ(RunOnHost("python3", {"-c",
                                    "import json,sys\n"
                                    "d = json.load(open(sys.argv[1]))\n"
                                    "print(sorted(d), d['id'], d['usb'], d['software'], d['device']['guid'])\n"
                                    "print(d['startDate'], d['endDate'] - d['startDate'], len(d['energy']))",
                                    document.string()}),
              "['device', 'endDate', 'energy', 'id', 'software', 'startDate', 'usb'] 7 {'times': 3} "
              "[{'name': 'notepad.exe', 'times': 1}] guid-1234\n" +
                  std::to_string((now - 7200) * 1000) + " 7200000 1\n");
    EXPECT_EQ(Sql("SELECT value FROM DATA WHERE name = 'VOLTARO_INVENTORY'"), std::to_string(now));
}

TEST_F(InventoryVoltaroTest, AnyComputerNameGivesAnOutboxFileTheUploaderTakes) {
    StorePolicy();
    struct Case {
        std::string host;
        std::string stem;
    };
    const Case cases[] = {{"lab/pc", "lab_pc"}, {"", "unknown"}, {"../x", ".._x"}};
    const std::string now = std::to_string(NowSeconds());
    for (const auto& c : cases) {
        root.commandRunner->Answer("scutil --get ComputerName", c.host + "\n");
        root.hostFacts->nodeName = c.host;
        ASSERT_TRUE(InventoryVoltaro(identification).GenerateInventoryFile()) << c.host;
        const auto files = Files(root.ServiceDir("out"));
        ASSERT_EQ(files, (std::vector<fs::path>{c.stem + ".jsonvoltaro-" + now + ".jsonvoltaro"})) << c.host;
        // The uploader takes an out-folder file by what follows its last dot.
        const std::string name = files[0].string();
        EXPECT_EQ(name.substr(name.rfind('.')), ".jsonvoltaro") << c.host;
        fs::remove(root.ServiceDir("out") / files[0]);
        // Nothing written beside the agent's own folders.
        EXPECT_EQ(Files(root.ServiceBase()), (std::vector<fs::path>{"data", "logs", "out", "temp"})) << c.host;
    }
}

// The document is in the out folder before its time is kept: a time that cannot be stored is an
// error in the log, not a failed run that the plan would send again.
TEST_F(InventoryVoltaroTest, AnInventoryTimeThatIsNotStoredStillCountsAsSent) {
    StorePolicy();
    Sql("CREATE TRIGGER refuse_insert BEFORE INSERT ON DATA WHEN NEW.name = 'VOLTARO_INVENTORY' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Sql("CREATE TRIGGER refuse_update BEFORE UPDATE ON DATA WHEN NEW.name = 'VOLTARO_INVENTORY' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_TRUE(InventoryVoltaro(identification).GenerateInventoryFile());
    EXPECT_EQ(Files(root.ServiceDir("out")),
              (std::vector<fs::path>{"Office Mac.jsonvoltaro-" + std::to_string(NowSeconds()) + ".jsonvoltaro"}));
    std::vector<std::string> unstored;
    for (const auto& line : Korvel::Testing::FindLogLines(root.LogFile(), "Unable to store VOLTARO_INVENTORY"))
        unstored.push_back(line.level);
    EXPECT_EQ(unstored, std::vector<std::string>{"ERR"});
    EXPECT_EQ(Logged("Unable to print VOLTARO inventory"), 0u);
    EXPECT_EQ(Sql("SELECT count(*) FROM DATA WHERE name = 'VOLTARO_INVENTORY'"), "0");
}

TEST_F(InventoryVoltaroTest, ThePartsWithoutTracksAreLeftOut) {
    StorePolicy("voltaro/policy/no-settings.json");
    VoltaroDataSource::SetPowerStatusTable(2, 100);
    // Rows whose attempts add up to 0 count as no USB track.
    Sql("INSERT INTO VOLTARO_TRACK_USB (id_power_policy, date, number_try) VALUES (1, 5, 0)");
    const InventoryInfo info = InventoryVoltaro(identification).GetInventoryInfo();
    EXPECT_EQ(info.startDate, -1000);
    EXPECT_EQ(info.usb.times, -1);
    EXPECT_TRUE(info.software.empty());
    // Power management is not allowed: no energy even with status rows.
    EXPECT_TRUE(info.energy.empty());
    EXPECT_EQ(static_cast<json::JSON>(info)["usb"].IsNull(), true);
}

TEST_F(InventoryVoltaroTest, WithoutAPolicyNothingIsWritten) {
    EXPECT_FALSE(InventoryVoltaro(identification).GenerateInventoryFile());
    EXPECT_EQ(Logged("Not policy in device, it is not possible send inventory"), 1u);
    EXPECT_TRUE(Files(root.ServiceDir("out")).empty());
    EXPECT_TRUE(Files(root.ServiceDir("temp")).empty());
}

TEST_F(InventoryVoltaroTest, AFailedEncryptionLeavesNothingBehindAndFails) {
    StorePolicy();
    root.cipherMaterial->material.reset();
    EXPECT_FALSE(InventoryVoltaro(identification).GenerateInventoryFile());
    EXPECT_EQ(Logged("Unable to Encrypt "), 1u);
    EXPECT_EQ(Logged("Unable to print VOLTARO inventory: "), 1u);
    EXPECT_TRUE(Files(root.ServiceDir("out")).empty());
    EXPECT_TRUE(Files(root.ServiceDir("temp")).empty());
    EXPECT_EQ(Sql("SELECT count(*) FROM DATA WHERE name = 'VOLTARO_INVENTORY'"), "0");
}

}  // namespace
