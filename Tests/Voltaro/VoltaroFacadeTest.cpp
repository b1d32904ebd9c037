#include "Base/Common/DataAccess/AgentData.h"
#include "Base/Common/DataAccess/Schemas/VoltaroSchema.h"
#include "Base/Common/ModuleSystem/ModuleDependencies.h"
#include "Base/Common/Security/Base64.h"
#include "CORE/CommunicationSystem/CommunicationSystem.h"
#include "Modules/VOLTARO/DataAccess/VoltaroDataSource.h"
#include "Modules/VOLTARO/DownloadPoliciesVoltaro.h"
#include "Tests/CommunicationSystem/ClientManagerFixture.h"
#include "Tests/Support/MockActionSystem.h"
#include "Tests/Support/MockCommunicationIPC.h"

namespace {

using Json = nlohmann::json;
using Korvel::Voltaro::DownloadPoliciesVoltaro;
using Korvel::Voltaro::V2::VoltaroDataSource;

/// The real facade, client manager and file provider; only the IPC endpoint is a mock.
class FacadeComponents : public Korvel::CORE::CommunicationComponents {
public:
    std::shared_ptr<Korvel::Common::ICommunicationIPC> CreateIPCEndpoint(Korvel::Common::CodeModes,
                                                                         Korvel::CORE::IPCMessageCallback,
                                                                         Korvel::CORE::IPCSessionCallback) override {
        return std::make_shared<testing::NiceMock<Korvel::Testing::MockCommunicationIPC>>();
    }
};

class VoltaroFacadeTest : public Korvel::Testing::ClientManagerFixture {};

TEST_F(VoltaroFacadeTest, APolicyIsAskedForDownloadedAndStoredThroughTheRealFacade) {
    ASSERT_TRUE(Korvel::Common::V2::VoltaroSchema::CreateVoltaroTables());
    Korvel::Common::AgentData(database, "DATA");
    const std::string policy = Korvel::Testing::ReadFixture("voltaro/policy/full.json");
    const std::string information = R"({"policyId":7,"updateDate":1700000600000})";
    const std::string disposition = "attachment; filename=\"policy-7.json\"; size=" + std::to_string(policy.size()) +
                                    "; modification-date=\"Fri, 02 Jan 2026 03:04:05 GMT\"";
    auto& node = Node(
        Json{{"POST /CommunicationNodeV2/processMessage",
              {{"json", {{"result", 0}, {"message", ::Base64Encode(information)}}}}},
             {"HEAD /CommunicationNodeV2/Policy/7", {{"headers", {{"Content-Disposition", disposition}}}}},
             {"GET /CommunicationNodeV2/Policy/7",
              {{"text", policy}, {"headers", {{"Content-Disposition", "attachment; filename=\"policy-7.json\""}}}}}});
    const std::vector<std::string> urls{NodeUrl(node)};
    WriteAgentConfig(urls);
    Korvel::CORE::ConfigurationManager(database, std::nullopt);
    auto facade = std::make_shared<Korvel::CORE::CommunicationSystem>(database, Korvel::Common::SERVICE_MODE, identity,
                                                                      std::make_shared<FacadeComponents>());
    facade->Set(Settings(urls));
    facade->StartFileProvider();

    auto actionSystem = std::make_shared<testing::NiceMock<Korvel::Testing::MockActionSystem>>();
    Korvel::Common::AgentConfigurationInfo configuration;
    configuration.voltaro = Korvel::Common::VoltaroConfigurationInfo();
    configuration.voltaro->synchronization = Korvel::Common::ScheduleInfo();
    configuration.voltaro->synchronization->period = std::chrono::seconds(600);
    auto dependencies = std::make_shared<Korvel::Common::ModuleDependencies>(
        actionSystem, configuration, database, facade, std::weak_ptr<Korvel::Common::IModule>(), identity,
        Korvel::Common::SERVICE_MODE);
    Korvel::Common::ActionPerformerBase::ActionMap table;
    DownloadPoliciesVoltaro downloader(
        dependencies,
        [](unsigned int code, const Korvel::Common::ActionParameters& parameters) {
            Korvel::Common::ModuleAction action(parameters);
            action.SetActionCode(code);
            return action;
        },
        table);
    downloader.DownloadPolicies();

    const auto posts = RequestsTo(node, "/processMessage");
    ASSERT_EQ(posts.size(), 1u);
    const Json asked = Json::parse(posts[0].at("body").get<std::string>());
    EXPECT_EQ(asked.at("actionCode"), "31001");
    EXPECT_EQ(asked.at("applicationCode"), "31");
    EXPECT_TRUE(std::filesystem::exists(root.ServiceDir("temp") / "Downloads" / "Policy" / "policy-7.json"));
    EXPECT_EQ(VoltaroDataSource::GetPolicyID(), 7);
    EXPECT_EQ(VoltaroDataSource::GetPolicyModificationDate(), 1700000600000);
    EXPECT_EQ(Sql("SELECT count(*) FROM VOLTARO_POWER_PLAN"), "4");
    EXPECT_EQ(LogCount("Policy updated"), 1u);
}

}  // namespace
