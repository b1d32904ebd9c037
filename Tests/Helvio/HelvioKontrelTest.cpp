#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Entities/Configuration/AgentConfigurationInfo.h"
#include "Base/Common/Entities/ProcessMessageRequest.h"
#include "Base/Common/Platform/Host/HostWorkstationAgentTools.h"
#include "Modules/HELVIO/Actions/HelvioActions.h"
#include "Modules/HELVIO/DataAccess/HelvioDataSourceV2.h"
#include "Modules/HELVIO/KONTREL/KontrelInstallerVersionInfo.h"
#include "Tests/Helvio/HelvioTesting.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <filesystem>

namespace {

using namespace Korvel::Common;
using Korvel::Helvio::HelvioActions;
using Korvel::Helvio::HelvioDataSourceV2;

// A loopback port nothing listens on (bound and closed at once).
int FreePort() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
}

class HelvioKontrelTest : public Korvel::Testing::HelvioFixture {
protected:
    std::unique_ptr<HelvioActions> actions = NewActions(FreePort());

    std::string Tool() const { return "sudo " + (root.Root() / "usr/local/bin/kontrel-configuration").string(); }
    void Settings() {
        ActionParameters none;
        (void)actions->GetProcessMessageInfo(none);
    }
};

TEST_F(HelvioKontrelTest, SettingsWaitForTheFirstInventoryAndOnlyAUsableUrlIsStored) {
    Settings();
    ASSERT_EQ(AddedFor(HelvioActions::KONTREL_SETTINGS_ACTION).size(), 1u);
    EXPECT_EQ(AddedFor(HelvioActions::KONTREL_SETTINGS_ACTION)[0].GetNextExecution(),
              std::chrono::time_point_cast<std::chrono::microseconds>(root.clock->Now() + std::chrono::seconds(300)));
    EXPECT_TRUE(communication->Sent().empty());

    ASSERT_TRUE(V2::DataBase::SetDataTable("TABULO_INVENTORY", 1700000000));
    ON_CALL(*identification, GetGuid()).WillByDefault(testing::Return("guid-2"));
    communication->Script({{true, R"({"isEnabled":true,"downloadUrl":""})"},
                           {true, R"({"isEnabled":true,"downloadUrl":"https://dl.example:8443/kontrel/"})"}});
    Settings();
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM KONTREL_DATA_TABLE;"), "0");
    EXPECT_EQ(Logged("It is not possible to save Kontrel information"), 1u);
    Settings();
    EXPECT_EQ(Sql("SELECT id || '|' || isEnabledKontrel || '|' || downloadUrl FROM KONTREL_DATA_TABLE;"),
              "1|1|https://dl.example:8443/kontrel/");
    EXPECT_EQ(Requested(), (std::vector<unsigned int>{30059}));
    const auto sent = communication->Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].actionCode, 30004u);
    EXPECT_EQ(sent[0].applicationCode, 30u);
    EXPECT_EQ(sent[0].guid, "guid-2");
}

TEST_F(HelvioKontrelTest, AnAnswerNestedTooDeeplyIsNotReadAndNothingIsStored) {
    ASSERT_TRUE(V2::DataBase::SetDataTable("TABULO_INVENTORY", 1700000000));
    communication->Script({{true, "{\"name\":" + std::string(100000, '[')}});
    Settings();
    const auto lines = Korvel::Testing::FindLogLines(root.LogFile(), "It is not possible read response");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "ERR");
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM KONTREL_DATA_TABLE;"), "0");
    EXPECT_TRUE(Requested().empty());
}

TEST_F(HelvioKontrelTest, ANewProfileReplacesTheSectionAndAppliesTheLocalPortFiveSecondsLater) {
    ActionParameters none;
    (void)actions->OnConfigurationUpdated(none);
    EXPECT_EQ(Logged("There is not new configuration"), 1u);
    EXPECT_TRUE(Requested().empty());
    AgentConfigurationInfo configuration;
    configuration.helvio = HelvioConfigurationInfo();
    ActionParameters update;
    update.Set(COMMON_PARAMETER_CONFIGURATION, configuration);
    (void)actions->OnConfigurationUpdated(update);
    ASSERT_EQ(Requested(), (std::vector<unsigned int>{HelvioActions::KONTREL_LOCAL_PORT_ACTION}));
    EXPECT_EQ(queued.back().GetParameters().Get<std::uint32_t>(ActionPerformerBase::PARAMETER_ACTION_CODE_DELAY), 5u);
}

TEST_F(HelvioKontrelTest, ReloadPointsTheAgentAtTheServerWaitsForItsApiAndSchedulesMessaging) {
    ActionParameters none;
    (void)actions->OnRestartKontrelAgent(none);
    EXPECT_EQ(Logged("the remote control be KONTREL is not enable"), 1u);
    EXPECT_TRUE(AddedFor(HelvioActions::KONTREL_MESSAGING_ACTION).empty());

    ASSERT_TRUE(HelvioDataSourceV2::SetKontrelDataValue("https://dl.example:8443/kontrel/x?y=1", true));
    std::filesystem::create_directories(root.Root() / "Applications" / "Kontrel Workstation.app");
    root.commandRunner->Answer(Tool() + " -d https://dl.example:8443/Dexmon", "configured\n");
    root.commandRunner->Answer(Tool() + " -u /repserver", "Invalid command\n");
    (void)actions->OnRestartKontrelAgent(none);
    EXPECT_EQ(root.commandRunner->Calls(),
              (std::vector<std::string>{Tool() + " -d https://dl.example:8443/Dexmon", Tool() + " -u /repserver"}));
    EXPECT_EQ(Logged("Can not reconfigure the KONTREL agent service"), 1u);
    // Nothing answers on the local API: the boot wait gives up after five seconds of 250 ms pauses.
    EXPECT_EQ(Logged("Unable to set new KONTREL agent port. Using default port (5050)"), 1u);
    const auto sleeps = root.sleeper->Sleeps();
    EXPECT_GE(sleeps.size(), 20u);
    EXPECT_LE(sleeps.size(), 21u);
    const auto messaging = AddedFor(HelvioActions::KONTREL_MESSAGING_ACTION);
    ASSERT_EQ(messaging.size(), 1u);
    EXPECT_EQ(messaging[0].GetNextExecution(),
              std::chrono::time_point_cast<std::chrono::microseconds>(root.clock->Now() + std::chrono::minutes(2)));
}

}  // namespace

namespace {

using Korvel::Helvio::KontrelInstallerVersionInfo;

TEST(KontrelInstallerVersionInfoTest, DatesNeedNineteenCharactersAndNamesOnePlainComponent) {
    EXPECT_EQ(KontrelInstallerVersionInfo::ParseModificationDate("2024-02-29T13:05:09.123Z"),
              std::chrono::sys_days(std::chrono::year(2024) / 2 / 29) + std::chrono::hours(13) +
                  std::chrono::minutes(5) + std::chrono::seconds(9));
    for (const char* bad : {"2024-02-29T13:05", "", "2024-02-30T00:00:00", "xxxx-02-29T13:05:09"})
        EXPECT_FALSE(KontrelInstallerVersionInfo::ParseModificationDate(bad)) << bad;
    for (const char* plain : {"2.1", "Kontrel.pkg", "a b"})
        EXPECT_TRUE(KontrelInstallerVersionInfo::IsPlainComponent(plain));
    for (const char* other : {"", ".", "..", "a/b", "../../x"})
        EXPECT_FALSE(KontrelInstallerVersionInfo::IsPlainComponent(other)) << other;
}

}  // namespace

namespace {

TEST(HostWorkstationAgentToolsTest, TheOwnerOfALoopbackListenerIsReadFromTheKernelTables) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    acceptor.listen();
    const auto port = acceptor.local_endpoint().port();
    const Korvel::Common::Platform::Host::HostWorkstationAgentTools tools;
    EXPECT_EQ(tools.LocalApiListenerOwner(port), Korvel::Common::Platform::UserDirectory().EffectiveUserId());
    acceptor.close();
    EXPECT_FALSE(tools.LocalApiListenerOwner(port));
}

}  // namespace
