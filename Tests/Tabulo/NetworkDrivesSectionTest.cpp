// The mapped-volume collector over system_profiler's network-volume listing: the file-system types
// it reports, the server of each source, mount points under the test root, and broken output.

#include "Base/Common/Platform/Platform.h"
#include "Modules/TABULO/Inventory/NetworkDrivesSection.h"
#include "Tests/Tabulo/CollectorsTesting.h"

#include <filesystem>

namespace {

using namespace Korvel::Testing;
using Korvel::Tabulo::NetworkDriveInfo;
using Korvel::Tabulo::NetworkDrivesSection;

class NetworkDrivesSectionTest : public CollectorTest {
protected:
    void Mount(const std::string& unit) {
        std::filesystem::create_directories(Korvel::Common::Platform::SystemPath(unit));
    }
    std::list<NetworkDriveInfo> Collect() {
        std::list<NetworkDriveInfo> drives;
        NetworkDrivesSection().GetInfo(drives);
        return drives;
    }
};

TEST_F(NetworkDrivesSectionTest, NetworkVolumesWithTheirServerWhenTheMountPointExists) {
    for (const char* unit : {"/Volumes/share", "/Volumes/public", "/Volumes/dav", "/Volumes/home"}) Mount(unit);
    root.commandRunner->AnswerWithFixture(NetworkDrivesSection::COMMAND,
                                          "tools/system_profiler/SPNetworkVolumeDataType.xml");
    const auto drives = Collect();
    std::vector<std::string> seen;
    for (const auto& drive : drives) seen.push_back(drive.unit + "|" + drive.path + "|" + drive.server);
    EXPECT_EQ(seen, (std::vector<std::string>{"/Volumes/share|//alice@files.example/share|files.example",
                                              "/Volumes/public|//nas/share|//nas/share",
                                              "/Volumes/home|afp://bob@mac.example|mac.example"}));
    EXPECT_EQ(Levels("Skipping network drive: /Volumes/gone (Mount path does not exist)"),
              std::vector<std::string>{"WRN"});
    EXPECT_TRUE(Levels("Error getting network drives info").empty());
}

TEST_F(NetworkDrivesSectionTest, ServerOfAMountSource) {
    const struct {
        const char* source;
        const char* server;
    } cases[] = {{"//alice@files.example/share", "files.example"},
                 {"//nas/share", "//nas/share"},
                 {"//a@b@host/x/y", "host"},
                 {"//alice@files.example", "files.example"},
                 {"//alice@", ""},
                 {"", ""}};
    for (const auto& entry : cases)
        EXPECT_EQ(NetworkDrivesSection::ServerOf(entry.source), entry.server) << entry.source;
}

TEST_F(NetworkDrivesSectionTest, OutputThatIsNotTheListingIsOneErrorAndKeepsEarlierRecords) {
    const struct {
        const char* name;
        std::string output;
    } cases[] = {
        {"empty (no such tool)", ""},
        {"not XML", "system_profiler: command not found"},
        {"no plist array", "<plist version=\"1.0\"><dict/></plist>"},
        {"cut short", ReadFixture("tools/system_profiler/SPNetworkVolumeDataType.xml").substr(0, 700)},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        root.commandRunner->Answer(NetworkDrivesSection::COMMAND, entry.output);
        std::list<NetworkDriveInfo> drives(1);
        NetworkDrivesSection().GetInfo(drives);
        EXPECT_EQ(drives.size(), 1u);
    }
    EXPECT_EQ(Levels("Error getting network drives info: "), std::vector<std::string>(4, "ERR"));
    // Text without any element (the tool's absence included) has no plist array either.
    EXPECT_EQ(Levels("Error getting network drives info: XML does not contain main tags").size(), 3u);
}

TEST_F(NetworkDrivesSectionTest, AnotherShapeOfListingGivesNothing) {
    root.commandRunner->Answer(NetworkDrivesSection::COMMAND,
                               "<plist version=\"1.0\"><array><dict><key>_items</key><string>x</string></dict>"
                               "<string>loose</string></array></plist>");
    EXPECT_TRUE(Collect().empty());
}

}  // namespace
