#include "CORE/Actions/Service/ServiceActions.h"
#include "CORE/Actions/ServiceActionGroups.h"
#include "Tests/CoreActions/CoreActionsTesting.h"
#include "Tests/Support/MockActionSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace Korvel::Testing;
using Korvel::CORE::ServiceActions;
using namespace Korvel::Common;
using testing::_;
using testing::NiceMock;
using testing::Return;

class ServiceActionsPlanTest : public CoreActionsFixture {
protected:
    /// "code period" of every stored periodic schedule, in the order the plan added them.
    std::string PeriodicRows() {
        return Sql(
            "select action_code || ' ' || period_seconds from ACTION_SYSTEM_SCHEDULES "
            "where period_seconds > 0 order by id");
    }
    std::string StoredId(unsigned code) {
        return Sql("select value from DATA where name = 'Agent_ACTIONCODE_" + std::to_string(code) + "'");
    }
    std::string Column(const std::string& column, unsigned code) {
        return Sql("select " + column + " from ACTION_SYSTEM_SCHEDULES where id = (" +
                   "select value from DATA where name = 'Agent_ACTIONCODE_" + std::to_string(code) + "')");
    }
};

constexpr const char* START_PLAN_ROWS =
    "506 180\n507 180\n510 43200\n513 360\n512 43200\n32021 86400\n524 18000\n508 3600\n519 86400\n520 3600\n"
    "521 21600\n523 600";

TEST_F(ServiceActionsPlanTest, StartPlanStoresOneScheduleAndOneKeyPerPeriodicAction) {
    Build();
    Run(ServiceActions::CORE_ON_INIT);
    EXPECT_EQ(Sql("select name from DATA where name glob 'Agent_ACTIONCODE_*' order by name"),
              "Agent_ACTIONCODE_32021\nAgent_ACTIONCODE_506\nAgent_ACTIONCODE_507\nAgent_ACTIONCODE_508\n"
              "Agent_ACTIONCODE_510\nAgent_ACTIONCODE_512\nAgent_ACTIONCODE_513\nAgent_ACTIONCODE_519\n"
              "Agent_ACTIONCODE_520\nAgent_ACTIONCODE_521\nAgent_ACTIONCODE_523\nAgent_ACTIONCODE_524");
    EXPECT_EQ(PeriodicRows(), START_PLAN_ROWS);
    // Every key names the schedule of its own code.
    for (unsigned code : {506u, 507u, 508u, 510u, 512u, 513u, 519u, 520u, 521u, 523u, 524u, 32021u})
        EXPECT_EQ(Column("action_code", code), std::to_string(code));
}

TEST_F(ServiceActionsPlanTest, TheProfilePeriodOfTheConfigurationSetsThePeriodOf512) {
    configuration->Configuration().communication.configurationPeriod = std::chrono::minutes(90);
    Build();
    Run(ServiceActions::CORE_ON_INIT);
    EXPECT_EQ(Column("period_seconds", 512), "5400");
}

TEST_F(ServiceActionsPlanTest, ASecondStartReplacesEveryScheduleInsteadOfAddingOne) {
    Build();
    Run(ServiceActions::CORE_ON_INIT);
    const std::string first = StoredId(506);
    Run(ServiceActions::CORE_ON_INIT);
    EXPECT_EQ(PeriodicRows(), START_PLAN_ROWS);
    EXPECT_NE(StoredId(506), first);
    EXPECT_EQ(Sql("select count(*) from DATA where name glob 'Agent_ACTIONCODE_*'"), "12");
}

TEST_F(ServiceActionsPlanTest, ReinstallingLeavesTheHousekeepingAndNodeChecksAndShortensTheSessionCheck) {
    Build();
    Run(ServiceActions::CORE_ON_INIT);
    std::map<unsigned, std::string> before;
    for (unsigned code : {519u, 520u, 524u, 506u, 523u}) before[code] = StoredId(code);
    Run(ServiceActions::UPLOAD_CORE_ACTIONS);
    for (unsigned code : {519u, 520u, 524u}) EXPECT_EQ(StoredId(code), before[code]) << code;
    EXPECT_NE(StoredId(506), before[506]);
    EXPECT_NE(StoredId(523), before[523]);
    EXPECT_EQ(Column("period_seconds", 513), "15");
    EXPECT_EQ(Column("next_execution", 523), std::to_string(NowSeconds() + 600));
    EXPECT_EQ(Sql("select count(*) from ACTION_SYSTEM_SCHEDULES where period_seconds > 0"), "12");
}

// The three callbacks, over a recording action system.
class ServiceActionsCallbackTest : public CoreActionsFixture {
protected:
    void SetUp() override {
        ON_CALL(*recorder, AddScheduledAction(_)).WillByDefault([this](const Schedule& schedule) {
            std::lock_guard lock(mutex);
            schedules.push_back(schedule);
            return static_cast<std::uint32_t>(schedules.size());
        });
        ON_CALL(*recorder, RunActionAsync(_)).WillByDefault([this](const ModuleAction& action) {
            std::lock_guard lock(mutex);
            queued.push_back(action);
        });
        recorder->QueueDelayedThroughRunActionAsync();
        Build({}, recorder);
    }

    std::shared_ptr<NiceMock<MockActionSystem>> recorder = std::make_shared<NiceMock<MockActionSystem>>();
    std::mutex mutex;
    std::vector<Schedule> schedules;
    std::vector<ModuleAction> queued;
};

TEST_F(ServiceActionsCallbackTest, PushedTasksBecomeOneShotSchedules) {
    const ActionTimePoint now = std::chrono::time_point_cast<std::chrono::microseconds>(root.clock->Now());
    struct Case {
        const char* name;
        std::optional<ActionTimePoint> date;
        std::chrono::minutes delay;
        ActionTimePoint due;
        std::int64_t expiration;
    } const cases[] = {
        {"dated an hour ahead, 30 minutes to run", now + std::chrono::hours(1), std::chrono::minutes(30),
         now + std::chrono::hours(1), 1800},
        {"without a date: at once, never expiring", std::nullopt, std::chrono::minutes(30), now, 0},
    };
    for (const auto& c : cases) {
        schedules.clear();
        ActionParameters parameters;
        parameters.Set<std::uint32_t>(COMMON_PARAMETER_REQUEST_ID, 42);
        ASSERT_TRUE(communication->FirePushedTask(parameters, {c.date, c.delay}, AGENT, ServiceActions::REGISTER_NOW));
        ASSERT_EQ(schedules.size(), 1u) << c.name;
        EXPECT_EQ(schedules[0].GetActionCode(), ServiceActions::REGISTER_NOW) << c.name;
        EXPECT_TRUE(schedules[0].GetFunction()) << c.name;
        EXPECT_EQ(schedules[0].GetNextExecution(), c.due) << c.name;
        EXPECT_EQ(schedules[0].GetExpirationSeconds(), c.expiration) << c.name;
        EXPECT_EQ(schedules[0].GetPeriodSeconds(), 0) << c.name;
        EXPECT_EQ(schedules[0].GetParameters().Get<std::uint32_t>(COMMON_PARAMETER_REQUEST_ID), 42u) << c.name;
    }
}

TEST_F(ServiceActionsCallbackTest, ATaskForAModuleIsScheduledOnlyWhileTheModuleIsValid) {
    auto plugin = std::make_shared<NiceMock<MockModule>>();
    ON_CALL(*plugin, GetAction(_, _)).WillByDefault([](unsigned code, const ActionParameters& parameters) {
        ModuleAction action(parameters);
        action.SetActionCode(code);
        action.SetFunction([] { return ActionResponse(); });
        return action;
    });
    auto shelf = std::make_unique<PluginShelf>();
    shelf->Add(DELVAR, plugin);
    UseValidator(std::move(shelf), {});  // loaded, not enabled
    communication->FirePushedTask({}, {}, DELVAR, 8001);
    EXPECT_TRUE(schedules.empty());
    validator->Set({DELVAR});
    communication->FirePushedTask({}, {}, DELVAR, 8001);
    ASSERT_EQ(schedules.size(), 1u);
    EXPECT_EQ(schedules[0].GetActionCode(), 8001u);
}

TEST_F(ServiceActionsCallbackTest, OnlyTheUpdateNowInstallerCodeRunsTheUpdate) {
    ActionParameters parameters;
    parameters.Set<std::uint32_t>(COMMON_PARAMETER_REQUEST_ID, 7);
    communication->FireInstallerRequest(parameters, AGENT_INSTALLER_UPDATE_NOW);
    communication->FireInstallerRequest(parameters, static_cast<AgentInstallerCodes>(3));
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].GetActionCode(), ServiceActions::UPDATE_AGENT_NOW);
    EXPECT_TRUE(queued[0].GetFunction());
    EXPECT_EQ(queued[0].GetParameters().Get<std::uint32_t>(COMMON_PARAMETER_REQUEST_ID), 7u);
    EXPECT_EQ(Logged("Agent Installer undefined code requested"), 1u);
}

TEST_F(ServiceActionsCallbackTest, EveryQueuedProcessMessageStartsAFlush) {
    for (int i = 0; i < 3; ++i) {
        ProcessMessageRequest request;
        communication->SendAsyncProcessMessage(request);
    }
    ASSERT_EQ(queued.size(), 3u);
    for (const auto& action : queued) {
        EXPECT_EQ(action.GetActionCode(), ServiceActions::SEND_MESSAGES_IN_QUEUE);
        EXPECT_TRUE(action.GetFunction());
    }
}

}  // namespace

namespace {

TEST_F(ServiceActionsCallbackTest, AfterTheGroupIsGoneTheFacadesCallbacksReachNothing) {
    module.reset();
    EXPECT_TRUE(communication->FirePushedTask({}, {}, AGENT, ServiceActions::REGISTER_NOW));
    EXPECT_TRUE(communication->FireInstallerRequest({}, AGENT_INSTALLER_UPDATE_NOW));
    ProcessMessageRequest request;
    communication->SendAsyncProcessMessage(request);
    EXPECT_TRUE(schedules.empty());
    EXPECT_TRUE(queued.empty());
}

}  // namespace

namespace {

TEST_F(ServiceActionsPlanTest, TheServiceGroupsAnswerTheCoresCodesAndLeaveTheOthersWithoutAFunction) {
    Build();
    const unsigned answered[] = {517,   506, 524, 507, 510, 32010, 32030, 32012, 32015, 32027, 32031, 504, 508,
                                 32029, 519, 521, 520, 522, 523,   32032, 32033, 32028, 511,   32020, 512, 32021};
    const unsigned unanswered[] = {513, 515};
    for (unsigned code : answered) EXPECT_TRUE(module->GetAction(code, {}).GetFunction()) << code;
    for (unsigned code : unanswered) EXPECT_FALSE(module->GetAction(code, {}).GetFunction()) << code;
}

}  // namespace

namespace {

TEST_F(ServiceActionsPlanTest, TheServiceGroupsRefuseToStartWithoutTheFacade) {
    dependencies =
        std::make_shared<ModuleDependencies>(actionSystem, configuration->GetCopy(), factory.database, communication,
                                             std::weak_ptr<IModule>(), identification, SERVICE_MODE);
    module = std::make_shared<Korvel::CORE::Module>(dependencies, SERVICE_MODE, configuration,
                                                    Korvel::CORE::CreateServiceActionGroups);
    EXPECT_THROW(module->InitalizeActions(module, nullptr), std::invalid_argument);
}

}  // namespace
