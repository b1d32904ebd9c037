#include "Base/Common/Security/Base64.h"
#include "CORE/Actions/Service/ConfigurationActions.h"
#include "CORE/Business/ConfigurationManager.h"
#include "Tests/CoreActions/CoreActionsTesting.h"
#include "Tests/CoreActions/GroupFactories.h"
#include "Tests/Support/DataBaseTestSupport.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/MockActionSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace Korvel::Testing;
using namespace Korvel::Common;
using Korvel::CORE::ConfigurationActions;
using Korvel::CORE::ConfigurationManager;
using testing::_;
using testing::NiceMock;

std::string AgentConfig(int profile) {
    return R"(<?xml version="1.0" encoding="utf-8"?>)"
           R"(<Configuration><communication port="8080" registerPeriod="7"><serverAddress>)"
           "<url>https://127.0.0.1:9/node/CommunicationNodeV2</url></serverAddress></communication>"
           R"(<profile id=")" +
           std::to_string(profile) + R"("/></Configuration>)";
}

const std::string PROFILE_7 =
    R"({"profile":7,"communication":{"port":8080,"registerPeriod":5,"serverAddress":[)"
    R"("https://127.0.0.1:9/node/CommunicationNodeV2"]},"helvio":{"proxyPassword":"hunter2","proxyUser":"u"},)"
    R"("tabulo":{}})";

/// One action handed to the recording action system: its code, or for a delayed one the code it
/// runs and its delay; for a broadcast the code it carries.
struct Handed {
    unsigned code;
    std::uint32_t delay;
    std::uint32_t broadcast;
    bool operator==(const Handed&) const = default;
};

class ConfigurationActionsTest : public CoreActionsFixture {
protected:
    void SetUp() override {
        WriteFile(root.Bin() / "agent.config", AgentConfig(7));
        manager = real = std::make_shared<ConfigurationManager>(factory.database, std::nullopt);
        recorder->QueueDelayedThroughRunActionAsync();
        ON_CALL(*recorder, RunActionAsync(_)).WillByDefault([this](const ModuleAction& action) {
            auto parameters = action.GetParameters();
            const auto get = [&parameters](const char* name) {
                return parameters.Exist(name) ? parameters.Get<std::uint32_t>(name) : 0u;
            };
            const unsigned code = parameters.Exist(ActionPerformerBase::PARAMETER_ACTION_CODE)
                                      ? get(ActionPerformerBase::PARAMETER_ACTION_CODE)
                                      : action.GetActionCode();
            std::lock_guard lock(mutex);
            handed.push_back({code, get(ActionPerformerBase::PARAMETER_ACTION_CODE_DELAY),
                              get(ActionPerformerBase::PARAMETER_BROADCAST_ACTION_CODE)});
        });
        ON_CALL(*recorder, AddScheduledAction(_)).WillByDefault([this](const Schedule& schedule) {
            std::lock_guard lock(mutex);
            scheduled.push_back(schedule);
            return static_cast<std::uint32_t>(scheduled.size());
        });
        Build(OneGroup(group,
                       [](auto dependencies, auto& map, auto facade, auto& mapper, auto configurationManager) {
                           return std::make_unique<ConfigurationActions>(dependencies, facade, map, mapper,
                                                                         configurationManager);
                       }),
              recorder);
        IPCSessionData session;
        session.processId = 4000;
        communication->SetUsers({{2, session}, {9, session}});
    }
    std::string Stored(const std::string& name) {
        return Sql("select value from CONFIGURATION_MANAGER where name = '" + name + "'");
    }
    ActionResponse Update(ActionParameters parameters = {}) { return group->UpdateConfigurationProcess(parameters); }
    ActionResponse NewProfile(const std::string& id) {
        ActionParameters parameters;
        parameters.Set<std::uint32_t>(COMMON_PARAMETER_REQUEST_ID, 42);
        parameters.Set(ConfigurationActions::PARAMETER_PROFILE_ID, wxString::FromUTF8(id.c_str()));
        return group->UpdateProfileId(parameters);
    }
    std::vector<std::string> QueuedTexts() {
        std::vector<std::string> texts;
        for (const auto& request : communication->Queued()) texts.push_back(request.message.utf8_string());
        return texts;
    }

    std::shared_ptr<ConfigurationManager> real;
    std::shared_ptr<NiceMock<MockActionSystem>> recorder = std::make_shared<NiceMock<MockActionSystem>>();
    ConfigurationActions* group = nullptr;
    std::mutex mutex;
    std::vector<Handed> handed;
    std::vector<Schedule> scheduled;
};

TEST_F(ConfigurationActionsTest, ANewerProfileIsAppliedAndHandedToTheUsersAndTheModules) {
    communication->ScriptFileStatus({RemoteFileStatus::NewVersionOnServer});
    communication->ScriptConfigurationTexts({PROFILE_7});
    const auto response = Update();

    const auto asked = communication->FileStatusRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].type, 2);
    EXPECT_EQ(asked[0].id, 7);
    EXPECT_EQ(asked[0].modificationDate.GetTicks(), 0);  // never applied: the epoch
    EXPECT_EQ(communication->ConfigurationRequests(), std::vector<unsigned>{7});

    ASSERT_EQ(response.GetTable().CountRows(), 1u);
    EXPECT_TRUE(boost::get<bool>(response.GetTable().GetRow(0).at(0)));
    EXPECT_EQ(Stored("CORE_CURRENT_PROFILE_ID"), "7");
    EXPECT_NE(Stored("MAIN_CONFIGURATION").find("hunter2"), std::string::npos);
    const std::string userCopy = Base64Decode(ReadFile(root.Bin() / "agent_config.bin"));
    EXPECT_NE(userCopy.find("\"profile\":\"7\""), std::string::npos) << userCopy;
    EXPECT_EQ(userCopy.find("proxyPassword"), std::string::npos);

    const auto sent = communication->IpcSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], std::make_pair(IPCMessage(0, 32024, "Configuration", userCopy), 2ull));
    EXPECT_EQ(sent[1].second, 9ull);
    EXPECT_EQ(handed, (std::vector<Handed>{{0, 30, 32011}, {0, 15, 32010}}));
    EXPECT_EQ(communication->SettingsSet().size(), 1u);
    for (const auto& line : ReadLogLines(root.LogFile())) EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
    EXPECT_EQ(Logged("New Configuration downloaded"), 1u);
    EXPECT_EQ(group->Configuration().profile, 7u);
}

TEST_F(ConfigurationActionsTest, AProfileThatIsNoDocumentIsNotApplied) {
    for (const std::string text : {"{not json", R"({"communication":{"port":1}})"}) {
        communication->ScriptFileStatus({RemoteFileStatus::NewVersionOnServer});
        communication->ScriptConfigurationTexts({text});
        const std::string before = Stored("MAIN_CONFIGURATION");
        const auto response = Update();
        EXPECT_FALSE(boost::get<bool>(response.GetTable().GetRow(0).at(0))) << text;
        EXPECT_EQ(Stored("MAIN_CONFIGURATION"), before) << text;
        EXPECT_EQ(Stored("CORE_CURRENT_PROFILE_ID"), "") << text;
    }
    EXPECT_EQ(Logged("Error reloading file"), 2u);
    EXPECT_TRUE(communication->IpcSent().empty());
    // A profile that is not up to date asks for the switch again, with the run's parameters.
    EXPECT_EQ(handed, (std::vector<Handed>{{32020, 0, 0}, {32020, 0, 0}}));
}

TEST_F(ConfigurationActionsTest, AFileNotReadyOnTheServerIsRetriedFourTimesAMinuteApart) {
    for (int run = 1; run <= 6; ++run) {
        communication->ScriptFileStatus({RemoteFileStatus::UpdatingOnServer});
        Update();
    }
    for (int retry = 1; retry <= 4; ++retry)
        EXPECT_EQ(Logged("Agent update configuration retry " + std::to_string(retry) + " / 5"), retry == 1 ? 2u : 1u);
    EXPECT_EQ(Logged("Agent was unable to update configuration due the conserver doesn't provide the file."), 1u);
    ASSERT_EQ(scheduled.size(), 5u);  // four, then after the give-up the sixth run's first
    for (const auto& schedule : scheduled) {
        EXPECT_EQ(schedule.GetActionCode(), 512u);
        EXPECT_EQ(schedule.GetNextExecution().time_since_epoch(), std::chrono::seconds(NowSeconds() + 60));
        EXPECT_EQ(schedule.GetPeriodSeconds(), 0);
        EXPECT_EQ(schedule.GetExpirationSeconds(), 0);
    }
}

TEST_F(ConfigurationActionsTest, OtherStatesOfTheServersFile) {
    communication->ScriptFileStatus({RemoteFileStatus::NotFoundOnServer, RemoteFileStatus::Unknown,
                                     RemoteFileStatus::UpToDate, RemoteFileStatus::UpToDate});
    Update();
    EXPECT_EQ(group->Configuration().profile, 0u);
    Update();  // the next run asks for profile 0
    EXPECT_EQ(communication->FileStatusRequests().back().id, 0);
    EXPECT_EQ(Logged("Unknown communication error conserverUri="), 1u);
    const auto userCopy = root.Bin() / "agent_config.bin";
    std::filesystem::remove(userCopy);
    Update();  // up to date, the user copy missing: written from the group's copy
    ASSERT_TRUE(std::filesystem::exists(userCopy));
    EXPECT_NE(Base64Decode(ReadFile(userCopy)).find("\"communication\""), std::string::npos);
    WriteFile(userCopy, "kept");
    Update();
    EXPECT_EQ(ReadFile(userCopy), "kept");
}

TEST_F(ConfigurationActionsTest, AUserCopyThatCannotBeWrittenIsLoggedWithItsPathAndNotCalledCreated) {
    LogAtLevel(5);
    communication->ScriptFileStatus({RemoteFileStatus::UpToDate, RemoteFileStatus::UpToDate});
    const auto userCopy = root.Bin() / "agent_config.bin";
    std::filesystem::remove(userCopy);
    std::filesystem::create_directories(userCopy / "in-the-way");  // a folder where the file must be
    Update();
    const auto failures = FindLogLines(root.LogFile(), "Unable to write configuration bin file ");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].level, "ERR");
    EXPECT_NE(failures[0].message.find(userCopy.string() + " ex = "), std::string::npos) << failures[0].message;
    EXPECT_EQ(Logged("Creating Configuration bin File"), 1u);
    EXPECT_EQ(Logged("Configuration bin File created"), 0u);
    EXPECT_EQ(Logged("unable to write configuration file"), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(userCopy / "in-the-way"));

    // Once the folder is gone the next check writes the copy.
    std::filesystem::remove_all(userCopy);
    Update();
    EXPECT_TRUE(std::filesystem::is_regular_file(userCopy));
    EXPECT_EQ(Logged("Configuration bin File created"), 1u);
}

TEST_F(ConfigurationActionsTest, AUserCopyWrittenWhenMissingHoldsNoProxyPassword) {
    communication->ScriptFileStatus({RemoteFileStatus::NewVersionOnServer, RemoteFileStatus::UpToDate});
    communication->ScriptConfigurationTexts({PROFILE_7});
    Update();
    const auto userCopy = root.Bin() / "agent_config.bin";
    std::filesystem::remove(userCopy);
    Update();
    const std::string text = Base64Decode(ReadFile(userCopy));
    EXPECT_NE(text.find("proxyUser"), std::string::npos) << text;
    EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
}

TEST_F(ConfigurationActionsTest, AProfileIdFromTheConsole) {
    struct Case {
        const char* id;
        std::optional<std::string> message;
        bool switched;
    } const cases[] = {
        {"0", "New profile cannot be 0", false},
        {"abc", "New profile cannot be 0", false},
        {"7", "New profile is same as old", true},
        {"12", std::nullopt, true},
    };
    for (const auto& c : cases) {
        communication = std::make_shared<FakeCommunicationSystem>();
        module.reset();
        handed.clear();
        SetUp();
        const auto response = NewProfile(c.id);
        EXPECT_EQ(response.GetMessage(), c.message) << c.id;
        const auto texts = QueuedTexts();
        ASSERT_FALSE(texts.empty()) << c.id;
        EXPECT_EQ(texts[0], R"({"id":"42","status":"7","response":""})") << c.id;
        if (!c.switched) {
            EXPECT_EQ(texts, (std::vector<std::string>{
                                 R"({"id":"42","status":"7","response":""})",
                                 R"({"id":"42","status":"8","response":"TmV3IHByb2ZpbGUgY2Fubm90IGJlIDA="})"}))
                << c.id;
            EXPECT_EQ(Stored("CORE_PROFILE_ID_BEFORE_UPDATE"), "") << c.id;
            EXPECT_TRUE(handed.empty()) << c.id;
        } else {
            EXPECT_EQ(Stored("CORE_PROFILE_ID_BEFORE_UPDATE"), "7") << c.id;
            EXPECT_EQ(Stored("CORE_CURRENT_PROFILE_ID"), c.id) << c.id;
            EXPECT_EQ(handed, (std::vector<Handed>{{512, 0, 0}})) << c.id;
            EXPECT_EQ(group->Configuration().profile, std::stoul(c.id)) << c.id;
        }
    }
}

TEST_F(ConfigurationActionsTest, AMissingProfileIdEndsTheActionAfterItsFirstStatusAndFreesTheLock) {
    ActionParameters parameters;
    parameters.Set<std::uint32_t>(COMMON_PARAMETER_REQUEST_ID, 42);
    EXPECT_THROW(group->UpdateProfileId(parameters), std::exception);
    EXPECT_EQ(QueuedTexts(), std::vector<std::string>{R"({"id":"42","status":"7","response":""})"});
    EXPECT_EQ(NewProfile("0").GetMessage(), std::optional<std::string>("New profile cannot be 0"));
}

}  // namespace
