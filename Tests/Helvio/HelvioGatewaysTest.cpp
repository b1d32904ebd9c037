#include "Base/Common/Platform/NestingLimit.h"
#include "Modules/HELVIO/Actions/HelvioActions.h"
#include "Modules/HELVIO/DataAccess/HelvioDataSourceV2.h"
#include "Tests/Helvio/HelvioTesting.h"
#include "Tests/Support/TestCaseName.h"

#include <boost/property_tree/json_parser.hpp>

#include <thread>

namespace {

using namespace Korvel::Common;
using Korvel::Helvio::HelvioActions;
using Korvel::Helvio::HelvioDataSourceV2;

class HelvioGatewaysTest : public Korvel::Testing::HelvioFixture {
protected:
    std::unique_ptr<HelvioActions> actions = NewActions();

    void Refresh() {
        ActionParameters none;
        (void)actions->OnGetGateways(none);
    }
    std::string Rows() {
        return Sql("SELECT name || '|' || ip || '|' || port || '|' || is_ssl FROM HELVIO_CONFIGURATION_GATEWAY;");
    }
};

TEST_F(HelvioGatewaysTest, ANewerListIsStoredAndAnInvalidOneLeavesTheTableAsItWas) {
    communication->ScriptFileStatus({RemoteFileStatus::NewVersionOnServer, RemoteFileStatus::NewVersionOnServer,
                                     RemoteFileStatus::NewVersionOnServer});
    communication->ScriptGatewayTexts(
        {R"({"name":"gw 'one'","address":"10.0.0.5","port":"443","security":"true","position":"1"})",
         R"({"name":"gw2","address":"10.0.0.6","port":"0"})", R"({"name":"gw3","address":"","port":"80"})"});
    Refresh();
    EXPECT_EQ(Rows(), "gw 'one'|10.0.0.5|443|1");
    const auto requests = communication->FileStatusRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].type, 4);
    Refresh();
    Refresh();
    EXPECT_EQ(Rows(), "gw 'one'|10.0.0.5|443|1");
    EXPECT_EQ(Logged("Invalid information on gateway. Address 10.0.0.6 Port 0"), 1u);
    EXPECT_EQ(Logged("Invalid information on gateway. Address  Port 80"), 1u);
    EXPECT_EQ(Logged("Gateways list was updated succesfully"), 3u);
}

TEST_F(HelvioGatewaysTest, AnUpToDateStatusWithAnEmptyTableDownloadsAnyway) {
    communication->ScriptFileStatus({RemoteFileStatus::UpToDate, RemoteFileStatus::UpToDate});
    communication->ScriptGatewayTexts({R"({"name":"gw","address":"h","port":"1","security":"false"})"});
    Refresh();
    EXPECT_EQ(Rows(), "gw|h|1|0");
    Refresh();
    EXPECT_EQ(Logged("Gateways list is up to date"), 1u);
}

TEST_F(HelvioGatewaysTest, ANotReadyListOrAFailedDownloadIsRetriedThreeTimesFiveMinutesApart) {
    communication->ScriptFileStatus(std::vector<RemoteFileStatus>(4, RemoteFileStatus::UpdatingOnServer));
    for (int i = 0; i < 4; ++i) Refresh();
    const auto retries = AddedFor(HelvioActions::GATEWAYS_ACTION);
    ASSERT_EQ(retries.size(), 3u);
    for (const auto& retry : retries)
        EXPECT_EQ(retry.GetNextExecution(),
                  std::chrono::time_point_cast<std::chrono::microseconds>(root.clock->Now() + std::chrono::minutes(5)));
    EXPECT_EQ(Logged("Gateways list is not ready. Re trying in 5 minutes"), 3u);
    EXPECT_EQ(Logged("Gateways list was not updated."), 1u);

    // A failed download (no text) follows the same rule, counted afresh.
    communication->ScriptFileStatus(std::vector<RemoteFileStatus>(4, RemoteFileStatus::NewVersionOnServer));
    for (int i = 0; i < 4; ++i) Refresh();
    EXPECT_EQ(AddedFor(HelvioActions::GATEWAYS_ACTION).size(), 6u);
    EXPECT_EQ(Logged("Gateways list was not updated. Re trying in 5 minutes"), 3u);
    EXPECT_EQ(Logged("Gateways list was not updated."), 5u);  // the retries' lines begin with it too
}

TEST_F(HelvioGatewaysTest, TextThatIsNotJsonEndsTheActionAndLeavesTheTable) {
    GatewayInfo old;
    old.port = 22;
    old.address = "kept";
    old.security = true;
    old.name = "old";
    ASSERT_TRUE(HelvioDataSourceV2::SaveOrUpdateGateways({old}));
    communication->ScriptFileStatus({RemoteFileStatus::NewVersionOnServer});
    communication->ScriptGatewayTexts({"not json"});
    EXPECT_ANY_THROW(Refresh());
    EXPECT_EQ(Rows(), "old|kept|22|1");
}

TEST_F(HelvioGatewaysTest, AListNestedTooDeeplyIsAParseErrorThatEndsTheAction) {
    communication->ScriptFileStatus({RemoteFileStatus::NewVersionOnServer});
    communication->ScriptGatewayTexts({"{\"name\":" + std::string(100000, '[')});
    try {
        Refresh();
        ADD_FAILURE() << "the refresh did not fail";
    } catch (const boost::property_tree::json_parser_error& error) {
        EXPECT_NE(std::string(error.what()).find(NestingLimit::Message()), std::string::npos) << error.what();
    }
    EXPECT_EQ(Rows(), "");
}

TEST_F(HelvioGatewaysTest, WithTheWorkstationAgentEnabledTheServerIsNotAsked) {
    // Without a workstation-agent row the refresh goes on, and says the row cannot be read.
    communication->ScriptFileStatus({RemoteFileStatus::UpToDate});
    Refresh();
    ASSERT_EQ(communication->FileStatusRequests().size(), 1u);
    const auto absent = Korvel::Testing::FindLogLines(root.LogFile(), "Kontrel configuration cannot be accessed");
    ASSERT_EQ(absent.size(), 1u);
    EXPECT_EQ(absent[0].level, "WRN");

    ASSERT_TRUE(HelvioDataSourceV2::SetKontrelDataValue("https://dl/x", true));
    Refresh();
    EXPECT_EQ(communication->FileStatusRequests().size(), 1u);
    EXPECT_EQ(Logged("It is not possible get the list of gateways because KONTREL is enabled"), 1u);
}

TEST_F(HelvioGatewaysTest, TheRefreshAndTheInstallWaitForEachOtherByRescheduling) {
    using Held = Korvel::Testing::HeldCommunicationSystem;
    auto held = std::make_shared<Held>(Held::Operation::Download);
    actions = NewActionsWith(held);
    // An https address nothing answers on: the version check fails at once and the download starts.
    ASSERT_TRUE(HelvioDataSourceV2::SetKontrelDataValue("https://127.0.0.1:9/kontrel", false));
    std::thread installing([&] {
        ActionParameters none;
        (void)actions->OnInstallAgentKontrel(none);
    });
    ASSERT_TRUE(held->WaitUntilHeld());
    // While the install holds the lock, a refresh comes back in 5 minutes and another install in 10.
    Refresh();
    ActionParameters none;
    (void)actions->OnInstallAgentKontrel(none);
    held->Release();
    installing.join();
    EXPECT_EQ(held->Calls(Held::Operation::Download), 1);
    EXPECT_TRUE(held->FileStatusRequests().empty());
    const auto later = [&](std::chrono::minutes delay) {
        return std::chrono::time_point_cast<std::chrono::microseconds>(root.clock->Now() + delay);
    };
    const auto refreshes = AddedFor(HelvioActions::GATEWAYS_ACTION);
    ASSERT_EQ(refreshes.size(), 1u);
    EXPECT_EQ(refreshes[0].GetNextExecution(), later(std::chrono::minutes(5)));
    EXPECT_EQ(Logged("Reprograming list of gateways"), 1u);
    const auto installs = AddedFor(HelvioActions::KONTREL_INSTALL_ACTION);
    ASSERT_EQ(installs.size(), 1u);
    EXPECT_EQ(installs[0].GetNextExecution(), later(std::chrono::minutes(10)));
    EXPECT_EQ(Logged("Rescheduling KONTREL agent download"), 1u);
}

struct PortCase {
    std::string name;
    std::optional<std::string> stored;
    std::string port;
    bool corrupted;
};

class HelvioLoopbackPortTest : public HelvioGatewaysTest, public testing::WithParamInterface<PortCase> {};

TEST_P(HelvioLoopbackPortTest, TheStoredPortStartsTheClientAndABadOneFallsBackToTheFirstPort) {
    if (GetParam().stored) {
        ASSERT_TRUE(HelvioDataSourceV2::SetDataValue(HelvioActions::HTTP_PORT_NAME, *GetParam().stored));
    }
    ActionParameters none;
    (void)actions->OnStartHelvioConfigurationClient(none);
    EXPECT_EQ(Logged("HELVIO Configuration Client using port " + GetParam().port), 1u);
    EXPECT_EQ(Logged("HELVIO Port is corrupted on database. using default port"), GetParam().corrupted ? 1u : 0u);
    EXPECT_EQ(Logged("Profile was sent to HELVIO"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, HelvioLoopbackPortTest,
                         testing::Values(PortCase{"Stored", "9540", "9540", false},
                                         PortCase{"NotANumber", "abc", "9531", true},
                                         PortCase{"TooLarge", "70000", "9531", true}),
                         [](const testing::TestParamInfo<PortCase>& info) {
                             return Korvel::Testing::TestCaseName(info.index, info.param.name);
                         });

TEST_F(HelvioGatewaysTest, WithoutAStoredPortTheClientStartIsRetriedTenTimesInTheModulesLife) {
    for (int i = 0; i < 12; ++i) {
        ActionParameters none;
        (void)actions->OnStartHelvioConfigurationClient(none);
    }
    EXPECT_EQ(CountRequested(HelvioActions::CONFIGURATION_CLIENT_ACTION), 10u);
    EXPECT_EQ(Logged("No Port on Database. Trying again"), 10u);
}

}  // namespace
