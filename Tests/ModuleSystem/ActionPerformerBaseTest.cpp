#include "Base/Common/ModuleSystem/ActionPerformerBase.h"
#include "Base/Common/Util/Logger.h"
#include "Tests/Support/FakeCommunicationSystem.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/MockActionSystem.h"
#include "Tests/Support/MockModule.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>
#include <boost/property_tree/ptree.hpp>

namespace {

using namespace Korvel::Common;
using Korvel::Testing::FakeCommunicationSystem;
using Korvel::Testing::FindLogLines;
using Korvel::Testing::MockActionSystem;
using Korvel::Testing::MockModule;
using Korvel::Testing::TestRoot;
using std::chrono::seconds;
using testing::_;
using testing::SaveArg;
using testing::StrictMock;

constexpr unsigned INVENTORY = 1036;

/// A plug-in module in the usual wiring: its own table, its GetAction as mapper.
class FakeModule : public IModule, public ActionPerformerBase {
public:
    explicit FakeModule(std::weak_ptr<ModuleDependencies> dependencies)
        : ActionPerformerBase(
              TABULO, [this](unsigned code, const ActionParameters& p) { return GetAction(code, p); },
              std::move(dependencies)) {
        CreateActionRunner(_map, INVENTORY, &FakeModule::Inventory, this);
        CreateActionRunner(_map, BROADCAST_ACTION, &FakeModule::Inventory, this);
    }
    ModuleAction GetAction(unsigned code, const ActionParameters& parameters) override {
        return ActionPerformerBase::GetAction(code, parameters, _map);
    }
    std::vector<std::string> GetOutputExtensionFiles() override { return {".jsontabulo"}; }
    ProductCodes GetProductCode() override { return TABULO; }

    ActionResponse Inventory(ActionParameters& parameters) {
        ++runs;
        seen = parameters;
        parameters.Set<bool>("touched", true);
        ActionResponse response;
        response.SetSuccess(true);
        return response;
    }

    int runs = 0;
    ActionParameters seen;

private:
    ActionMap _map;
};

class PerformerTest : public testing::Test {
protected:
    void SetUp() override {
        Logger::GetInstance()->SetLogNameAndLevel();
        Logger::GetInstance()->SetLogLevel(std::string("7"));
        dependencies = std::make_shared<ModuleDependencies>(actionSystem, AgentConfigurationInfo(),
                                                            std::weak_ptr<IDataBase>(), communication, coreModule,
                                                            std::weak_ptr<IIdentificationSystem>(), SERVICE_MODE);
        module = std::make_unique<FakeModule>(dependencies);
    }

    ActionTimePoint Now() const { return std::chrono::time_point_cast<std::chrono::microseconds>(root.clock->Now()); }

    TestRoot root;
    std::shared_ptr<StrictMock<MockActionSystem>> actionSystem = std::make_shared<StrictMock<MockActionSystem>>();
    std::shared_ptr<StrictMock<MockModule>> coreModule = std::make_shared<StrictMock<MockModule>>();
    std::shared_ptr<FakeCommunicationSystem> communication = std::make_shared<FakeCommunicationSystem>();
    std::shared_ptr<ModuleDependencies> dependencies;
    std::unique_ptr<FakeModule> module;
};

TEST_F(PerformerTest, HandlerTableAnswersRegisteredCodesOnAPrivateCopy) {
    ActionParameters parameters;
    parameters.Set<std::string>("k", "v1");
    ModuleAction action = module->GetAction(INVENTORY, parameters);
    EXPECT_EQ(action.GetActionCode(), INVENTORY);
    ASSERT_TRUE(action.GetFunction());
    action.GetParameters().Set<std::string>("k", "changed later");
    EXPECT_TRUE(action.GetFunction()().GetSuccess());
    EXPECT_EQ(module->runs, 1);
    EXPECT_EQ(module->seen.Get<std::string>("k"), "v1");

    const ModuleAction unknown = module->GetAction(4711, parameters);
    EXPECT_EQ(unknown.GetActionCode(), 4711u);
    EXPECT_FALSE(unknown.GetFunction());
    EXPECT_EQ(FindLogLines(root.LogFile(), "ActionCode =4711 is not registered in TABULO").size(), 1u);
}

TEST_F(PerformerTest, CreateActionRunnerReplacesAnEarlierEntry) {
    ActionPerformerBase::ActionMap map;
    FakeModule other(dependencies);
    ActionPerformerBase::CreateActionRunner(map, 7, &FakeModule::Inventory, module.get());
    ActionPerformerBase::CreateActionRunner(map, 7, &FakeModule::Inventory, &other);
    ActionParameters p;
    map.at(7)(p);
    EXPECT_EQ(module->runs, 0);
    EXPECT_EQ(other.runs, 1);
}

TEST_F(PerformerTest, DefaultModuleActionIsAFailedAction) {
    ActionParameters parameters;
    const ActionResponse response = module->DefaultModuleAction(parameters);
    EXPECT_EQ(response.GetActionId(), 0u);
    ASSERT_TRUE(response.GetMessage());
    EXPECT_EQ(*response.GetMessage(), "Not implemented");
    EXPECT_EQ(FindLogLines(root.LogFile(), "this action was not registered in any mapper please check")[0].level,
              "WRN");
}

TEST_F(PerformerTest, OneShotWithoutDelayQueuesAnActionThatQueuesTheMappedAction) {
    ModuleAction sleeper;
    ModuleAction mapped;
    EXPECT_CALL(*actionSystem, RunActionAsync(_)).WillOnce(SaveArg<0>(&sleeper)).WillOnce(SaveArg<0>(&mapped));

    module->RunOneShotAction(INVENTORY, seconds(0), nullptr);
    EXPECT_EQ(sleeper.GetActionCode(), 0u);
    EXPECT_EQ(sleeper.GetParameters().GetMap().size(), 2u);
    ASSERT_TRUE(sleeper.GetFunction());
    EXPECT_FALSE(sleeper.GetFunction()().GetMessage());
    EXPECT_TRUE(root.sleeper->Sleeps().empty());

    EXPECT_EQ(mapped.GetActionCode(), INVENTORY);
    ASSERT_TRUE(mapped.GetFunction());
    mapped.GetFunction()();
    EXPECT_EQ(module->runs, 1);
    EXPECT_EQ(module->seen.Get<std::uint32_t>("ActionCodeDelay"), 0u);
    EXPECT_EQ(module->seen.Get<std::uint32_t>("action_code"), INVENTORY);
}

TEST_F(PerformerTest, ShortDelayIsKeptByTheActionSystemAndNoWorkerSleeps) {
    ModuleAction delayed;
    ModuleAction mapped;
    EXPECT_CALL(*actionSystem, RunActionAsyncAfter(_, seconds(10))).WillOnce(SaveArg<0>(&delayed));
    ActionParameters parameters;
    parameters.Set<std::string>("x", "y");
    module->RunOneShotAction(INVENTORY, seconds(10), &parameters);
    EXPECT_EQ(parameters.Get<std::uint32_t>("ActionCodeDelay"), 10u);
    EXPECT_EQ(parameters.Get<std::uint32_t>("action_code"), INVENTORY);
    EXPECT_EQ(delayed.GetActionCode(), 0u);
    EXPECT_EQ(delayed.GetParameters().GetMap().size(), 3u);

    // Run once the delay has passed: it queues the mapped action at once.
    EXPECT_CALL(*actionSystem, RunActionAsync(_)).WillOnce(SaveArg<0>(&mapped));
    ASSERT_TRUE(delayed.GetFunction());
    delayed.GetFunction()();
    EXPECT_TRUE(root.sleeper->Sleeps().empty());
    EXPECT_EQ(mapped.GetActionCode(), INVENTORY);
    EXPECT_EQ(mapped.GetParameters().Get<std::string>("x"), "y");
}

TEST_F(PerformerTest, DelayOf120SecondsBecomesAOneShotSchedule) {
    Schedule schedule;
    EXPECT_CALL(*actionSystem, AddScheduledAction(_))
        .WillOnce(testing::DoAll(SaveArg<0>(&schedule), testing::Return(9)));
    ActionParameters parameters;
    module->RunOneShotAction(INVENTORY, seconds(120), &parameters);
    EXPECT_EQ(schedule.GetActionCode(), INVENTORY);
    EXPECT_EQ(schedule.GetNextExecution(), Now() + seconds(120));
    EXPECT_EQ(schedule.GetExpirationSeconds(), 0);
    EXPECT_EQ(schedule.GetPeriodSeconds(), 0);
    EXPECT_TRUE(schedule.GetFunction());
    EXPECT_FALSE(parameters.Exist("ActionCodeDelay"));
    EXPECT_TRUE(root.sleeper->Sleeps().empty());
}

TEST_F(PerformerTest, DelayedActionWithoutCodeLogsAndQueuesNothing) {
    ActionParameters parameters;
    EXPECT_FALSE(module->RunOneShotActionDelayed(parameters).GetMessage());
    EXPECT_EQ(FindLogLines(root.LogFile(), "This Action has not been registered in any mapper.")[0].level, "ERR");
}

TEST_F(PerformerTest, NegativeDelayIsRefused) {
    EXPECT_THROW(module->RunOneShotAction(INVENTORY, seconds(-1), nullptr), std::invalid_argument);
}

TEST_F(PerformerTest, BroadcastWithoutDelayRunsTheCoreBroadcastAtOnce) {
    ModuleAction queued;
    EXPECT_CALL(*actionSystem, RunActionAsync(_)).WillOnce(SaveArg<0>(&queued));
    ActionParameters parameters;
    parameters.Set<std::string>("p", "q");
    module->BroadcastAction(32012, parameters, seconds(0));
    EXPECT_EQ(queued.GetActionCode(), ActionPerformerBase::BROADCAST_ACTION);
    EXPECT_EQ(queued.GetParameters().Get<std::uint32_t>("BroadCastActionCode"), 32012u);
    EXPECT_EQ(queued.GetParameters().Get<std::string>("p"), "q");
    EXPECT_FALSE(parameters.Exist("BroadCastActionCode"));
    EXPECT_EQ(parameters.GetMap().size(), 1u);
    EXPECT_TRUE(root.sleeper->Sleeps().empty());
}

TEST_F(PerformerTest, DelayedBroadcastIsKeptByTheActionSystemAndNoWorkerSleeps) {
    ModuleAction delayed;
    ModuleAction broadcast;
    EXPECT_CALL(*actionSystem, RunActionAsyncAfter(_, seconds(15))).WillOnce(SaveArg<0>(&delayed));
    ActionParameters parameters;
    module->BroadcastAction(32009, parameters, seconds(15));
    EXPECT_CALL(*actionSystem, RunActionAsync(_)).WillOnce(SaveArg<0>(&broadcast));
    ASSERT_TRUE(delayed.GetFunction());
    delayed.GetFunction()();
    EXPECT_TRUE(root.sleeper->Sleeps().empty());
    EXPECT_EQ(broadcast.GetActionCode(), ActionPerformerBase::BROADCAST_ACTION);
    EXPECT_EQ(broadcast.GetParameters().Get<std::uint32_t>("BroadCastActionCode"), 32009u);
}

TEST_F(PerformerTest, NewFileOnOutboxRunsCoreAction32015) {
    ModuleAction upload;
    upload.SetActionCode(32015);
    ModuleAction queued;
    EXPECT_CALL(*coreModule, GetAction(32015u, testing::Property(&ActionParameters::Size, 0u)))
        .WillOnce(testing::Return(upload));
    EXPECT_CALL(*actionSystem, RunActionAsync(_)).WillOnce(SaveArg<0>(&queued));
    module->RiseNewFileOnOutbox();
    EXPECT_EQ(queued.GetActionCode(), 32015u);
}

TEST_F(PerformerTest, VanishedCollaboratorsEndTheOperationWithBadWeakPtr) {
    std::weak_ptr<ModuleDependencies> expired;
    {
        auto gone = std::make_shared<ModuleDependencies>(*dependencies);
        expired = gone;
    }
    EXPECT_THROW(FakeModule{expired}, std::bad_weak_ptr);

    ActionParameters parameters;
    parameters.Set<std::uint32_t>(COMMON_PARAMETER_REQUEST_ID, 1);
    communication.reset();
    EXPECT_THROW(module->BroadcastIpc(IPCMessage()), std::bad_weak_ptr);
    EXPECT_THROW(module->SendStatusForProgrammedTask(parameters, TaskResponseInfo::SUCCESS, "x"), std::bad_weak_ptr);
    EXPECT_THROW(module->SendTaskStatusMessage(parameters, TaskResponseInfo::SUCCESS, "x"), std::bad_weak_ptr);
    parameters = ActionParameters();
    actionSystem.reset();
    EXPECT_THROW(module->RunOneShotAction(INVENTORY, seconds(5), &parameters), std::bad_weak_ptr);
    EXPECT_FALSE(parameters.Exist("ActionCodeDelay"));
    EXPECT_THROW(module->BroadcastAction(1, parameters, seconds(0)), std::bad_weak_ptr);
    coreModule.reset();
    EXPECT_THROW(module->RiseNewFileOnOutbox(), std::bad_weak_ptr);
}

TEST_F(PerformerTest, LaterChangesToTheDependenciesAreNotSeen) {
    auto lateCore = std::make_shared<StrictMock<MockModule>>();
    auto early = std::make_shared<ModuleDependencies>(
        actionSystem, AgentConfigurationInfo(), std::weak_ptr<IDataBase>(), std::weak_ptr<ICommunicationSystem>(),
        std::weak_ptr<IModule>(), std::weak_ptr<IIdentificationSystem>(), USER_MODE);
    FakeModule built(early);
    early->coreModule = lateCore;
    EXPECT_THROW(built.RiseNewFileOnOutbox(), std::bad_weak_ptr);
}

TEST_F(PerformerTest, BroadcastIpcReachesEverySessionInAscendingOrder) {
    const IPCMessage message(0, 32024, "Configuration", "{}");
    module->BroadcastIpc(message);
    EXPECT_TRUE(communication->IpcSent().empty());
    communication->SetUsers({{503, {}}, {7, {}}, {18446744073709551615ULL, {}}});
    module->BroadcastIpc(message);
    const auto sent = communication->IpcSent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].second, 7u);
    EXPECT_EQ(sent[1].second, 503u);
    EXPECT_EQ(sent[2].second, 18446744073709551615ULL);
    EXPECT_EQ(sent[2].first, message);
}

TEST_F(PerformerTest, TaskStatusIsQueuedAsProcessMessage2) {
    ActionParameters parameters;
    parameters.Set<std::uint32_t>(COMMON_PARAMETER_REQUEST_ID, 42);
    module->SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, "abc");
    module->SendStatusForProgrammedTask(parameters, TaskResponseInfo::IN_PROGRESS, nullptr);
    module->SendStatusForProgrammedTask(parameters, TaskResponseInfo::SUCCESS, "caf\xc3\xa9");
    const auto queued = communication->Queued();
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(queued[0].actionCode, 2u);
    EXPECT_EQ(queued[0].applicationCode, static_cast<std::uint32_t>(TABULO));
    EXPECT_FALSE(queued[0].guid);
    EXPECT_EQ(queued[0].message, R"({"id":"42","status":"8","response":"YWJj"})");
    EXPECT_EQ(queued[1].message, R"({"id":"42","status":"7","response":""})");
    EXPECT_EQ(queued[2].message, R"({"id":"42","status":"2","response":"Y2Fmw6k="})");
    EXPECT_EQ(FindLogLines(root.LogFile(), "There is not message to send").size(), 1u);
}

TEST_F(PerformerTest, StatusWithoutRequestIdSendsNothing) {
    ActionParameters parameters;
    module->SendStatusForProgrammedTask(parameters, TaskResponseInfo::SUCCESS, "x");
    module->SendTaskStatusMessage(parameters, TaskResponseInfo::SUCCESS, "x");
    EXPECT_TRUE(communication->Queued().empty());
    EXPECT_EQ(FindLogLines(root.LogFile(), "id doesn't exist").size(), 2u);
}

TEST_F(PerformerTest, LogTaskResultIsQueuedAsProcessMessage4) {
    ActionParameters parameters;
    parameters.Set<std::uint32_t>(COMMON_PARAMETER_REQUEST_ID, 7);
    module->SendTaskStatusMessage(parameters, TaskResponseInfo::SUCCESS, nullptr);
    parameters.Set<wxString>("RequestId", wxString::FromUTF8("r1"));
    module->SendTaskStatusMessage(parameters, TaskResponseInfo::FAILED, "no logs");
    const auto queued = communication->Queued();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].actionCode, 4u);
    EXPECT_EQ(queued[0].applicationCode, 0u);
    EXPECT_EQ(queued[0].message, R"({"taskid":"7","status":"2","response":"","requestid":""})");
    EXPECT_EQ(queued[1].message.utf8_string(), R"({"taskid":"7","status":"8","response":"no logs","requestid":"r1"})");
}

TEST_F(PerformerTest, BuildPtreeNestsDottedNames) {
    ActionParameters parameters;
    parameters.Set<std::uint32_t>("a.b", 5);
    parameters.Set<bool>("c", true);
    parameters.Set<std::string>("d", "bytes");
    const boost::property_tree::ptree tree = module->BuildPtree(parameters);
    EXPECT_EQ(tree.get<std::string>("a.b"), "5");
    EXPECT_EQ(tree.get<std::string>("c"), "1");
    EXPECT_EQ(tree.get<std::string>("d"), "Invalid value or serialization not supported");
    EXPECT_EQ(tree.size(), 3u);
}

}  // namespace
