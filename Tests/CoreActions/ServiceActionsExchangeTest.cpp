#include "Base/Common/Entities/TrayIconInfo.h"
#include "Base/Common/Security/Base64.h"
#include "Base/Common/Util/TextArchive.h"
#include "CORE/Actions/Service/ServiceActions.h"
#include "CORE/Business/UpdateManager.h"
#include "Tests/CoreActions/CoreActionsTesting.h"
#include "Tests/Support/MockActionSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <regex>
#include <thread>

namespace {

using namespace Korvel::Testing;
using namespace Korvel::Common;
using Korvel::CORE::IUpdateManager;
using Korvel::CORE::ServiceActions;
using testing::_;
using testing::NiceMock;

/// What the scripted update managers answered and were asked, shared by all of one test.
struct UpdateScript {
    std::mutex mutex;
    std::deque<InstallStatus> byUpdateServer;
    std::deque<InstallStatus> byNode;
    std::vector<std::string> calls;                              // "server" or "node", in order
    std::vector<std::pair<std::uint32_t, std::string>> created;  // profile id, server address
};

class ScriptedUpdateManager : public IUpdateManager {
public:
    explicit ScriptedUpdateManager(std::shared_ptr<UpdateScript> script) : _script(std::move(script)) {}
    InstallStatus UpdateAgentByRenova() override { return Next(_script->byUpdateServer, "server"); }
    InstallStatus UpdateAgentByDexmon() override { return Next(_script->byNode, "node"); }
    bool VerificationFailed() const override { return false; }

private:
    InstallStatus Next(std::deque<InstallStatus>& results, const char* way) {
        std::lock_guard lock(_script->mutex);
        _script->calls.emplace_back(way);
        if (results.empty()) return INSTALL_UP_TO_DATE;
        const auto result = results.front();
        results.pop_front();
        return result;
    }
    std::shared_ptr<UpdateScript> _script;
};

/// The task statuses the queued process messages carry, as "status:text".
std::vector<std::string> Statuses(const FakeCommunicationSystem& communication) {
    static const std::regex record(R"re(\{"id":"\d+","status":"(\d+)","response":"([^"]*)"\})re");
    std::vector<std::string> statuses;
    for (const auto& request : communication.Queued()) {
        std::smatch match;
        const std::string text = request.message.utf8_string();
        if (std::regex_match(text, match, record))
            statuses.push_back(match[1].str() + ":" + Base64Decode(match[2].str()));
    }
    return statuses;
}

class ServiceActionsExchangeTest : public CoreActionsFixture {
protected:
    /// The core module with the service actions alone, over `system` when given.
    void BuildService(std::shared_ptr<IActionSystem> system = nullptr) {
        Build(
            [this](std::weak_ptr<ModuleDependencies> dependencies, Korvel::CORE::Module::ActionMap& map,
                   std::shared_ptr<Korvel::CORE::ICoreCommunicationSystem> facade,
                   const Korvel::CORE::Module::ActionMapper& mapper,
                   std::weak_ptr<Korvel::CORE::IConfigurationManager> manager) {
                auto group = std::make_unique<ServiceActions>(
                    dependencies, facade, map, mapper, manager,
                    [script = updates](std::weak_ptr<ICommunicationSystem>, std::uint32_t profile, std::string server) {
                        {
                            std::lock_guard lock(script->mutex);
                            script->created.emplace_back(profile, server);
                        }
                        return std::make_unique<ScriptedUpdateManager>(script);
                    });
                service = group.get();
                std::vector<std::unique_ptr<Korvel::CORE::CoreActionsBase>> groups;
                groups.push_back(std::move(group));
                return groups;
            },
            std::move(system));
    }
    static std::shared_ptr<NiceMock<MockModule>> Plugin(ProductCodes code, std::vector<std::string> extensions) {
        auto plugin = std::make_shared<NiceMock<MockModule>>();
        ON_CALL(*plugin, GetProductCode()).WillByDefault(testing::Return(code));
        ON_CALL(*plugin, GetOutputExtensionFiles()).WillByDefault(testing::Return(extensions));
        ON_CALL(*plugin, GetAction(_, _)).WillByDefault([](unsigned code, const ActionParameters& parameters) {
            ModuleAction action(parameters);
            action.SetActionCode(code);
            return action;
        });
        return plugin;
    }

    ServiceActions* service = nullptr;
    std::shared_ptr<UpdateScript> updates = std::make_shared<UpdateScript>();
};

/// Runs `run` on a thread of its own and holds it inside its first call to the fake (the hook that
/// `hold` installs), runs `meanwhile`, then lets the held call go and waits for `run` to end.
void WhileTheFirstCallIsHeld(const std::function<void(std::function<void()>)>& hold, const std::function<void()>& run,
                             const std::function<void()>& meanwhile) {
    std::promise<void> entered, release;
    auto released = release.get_future().share();
    hold([&entered, released, first = std::make_shared<std::atomic<bool>>(true)] {
        if (first->exchange(false)) {
            entered.set_value();
            released.wait();
        }
    });
    auto running = std::async(std::launch::async, run);
    entered.get_future().wait();
    meanwhile();
    release.set_value();
    running.get();
}

TEST_F(ServiceActionsExchangeTest, ASecondUploadWhileOneRunsEndsAtOnceAndTheRunningOneGoesOnceMore) {
    BuildService();
    communication->ScriptUploads({true, true, true});
    ActionParameters none;
    // Two modules report a new file while the first run is on the wire: both calls end at once, and
    // the run lists the out folder once more before it ends.
    WhileTheFirstCallIsHeld([&](std::function<void()> hook) { communication->OnUploadAttempt(std::move(hook)); },
                            [&] {
                                ActionParameters p;
                                service->SendFiles(p);
                            },
                            [&] {
                                service->SendFiles(none);
                                service->SendFiles(none);
                            });
    EXPECT_EQ(communication->Uploads(), 2u);
    EXPECT_EQ(Logged(" already running"), 2u);
    // Nothing asked during the second pass: the next call is a run of its own.
    service->SendFiles(none);
    EXPECT_EQ(communication->Uploads(), 3u);
}

TEST_F(ServiceActionsExchangeTest, AQueueFlushAskedWhileOneRunsMakesItFlushOnceMore) {
    BuildService();
    ActionParameters parameters;
    WhileTheFirstCallIsHeld([&](std::function<void()> hook) { communication->OnQueueFlush(std::move(hook)); },
                            [&] {
                                ActionParameters p;
                                service->OnSendMessagesInQueue(p);
                            },
                            [&] { service->OnSendMessagesInQueue(parameters); });
    EXPECT_EQ(communication->QueueFlushes(), 2u);
    EXPECT_EQ(Logged("already running"), 1u);
}

TEST_F(ServiceActionsExchangeTest, AQueueFlushThatFailsIsLogged) {
    BuildService();
    communication->ScriptQueueFlushes({true, false});
    ActionParameters parameters;
    service->OnSendMessagesInQueue(parameters);
    EXPECT_EQ(Logged("unable to send messages in queue"), 0u);
    service->OnSendMessagesInQueue(parameters);
    const auto lines = FindLogLines(root.LogFile(), "unable to send messages in queue");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "ERR");
    EXPECT_EQ(communication->QueueFlushes(), 2u);
}

// Messages the database could not take are kept in memory: the queue goes again soon after every
// flush that leaves some there, one placed flush at a time, and back to the periodic flush once
// none is left.
TEST_F(ServiceActionsExchangeTest, WhileMessagesWaitInMemoryOneFlushIsPlacedShortlyAfterTheLast) {
    auto recorder = std::make_shared<NiceMock<MockActionSystem>>();
    // Each placed flush: when it was placed and how long it waits, in memory (a stored schedule
    // would need the full database).
    struct Placed {
        std::chrono::seconds delay;
        std::uint32_t code;
    };
    std::vector<Placed> placed;
    ON_CALL(*recorder, RunActionAsyncAfter(_, _))
        .WillByDefault([&placed](const ModuleAction& action, std::chrono::seconds delay) {
            ActionParameters set = action.GetParameters();
            placed.push_back({delay, set.Get<std::uint32_t>(ActionPerformerBase::PARAMETER_ACTION_CODE)});
        });
    EXPECT_CALL(*recorder, AddScheduledAction(_)).Times(0);
    BuildService(recorder);
    ActionParameters parameters;
    service->OnSendMessagesInQueue(parameters);
    EXPECT_TRUE(placed.empty()) << "nothing in memory: the periodic flush is enough";

    communication->SetHeldMessages(2);
    service->OnSendMessagesInQueue(parameters);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].code, ServiceActions::SEND_MESSAGES_IN_QUEUE);
    EXPECT_EQ(placed[0].delay, ServiceActions::HELD_MESSAGES_RETRY);
    // A message queued before the placed flush is due flushes too, and places none more.
    root.clock->Advance(std::chrono::seconds(3));
    service->OnSendMessagesInQueue(parameters);
    EXPECT_EQ(placed.size(), 1u);
    // The placed flush, when due, places the next one while messages still wait.
    root.clock->Advance(ServiceActions::HELD_MESSAGES_RETRY);
    service->OnSendMessagesInQueue(parameters);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[1].delay, ServiceActions::HELD_MESSAGES_RETRY);
    // Stored or sent: no more.
    communication->SetHeldMessages(0);
    root.clock->Advance(ServiceActions::HELD_MESSAGES_RETRY);
    service->OnSendMessagesInQueue(parameters);
    EXPECT_EQ(placed.size(), 2u);
    EXPECT_EQ(communication->QueueFlushes(), 5u);
}

TEST_F(ServiceActionsExchangeTest, AFailedUploadWaitsAndPlacesOneRunJustAfterTheWait) {
    BuildService();
    RunLog uploads;
    communication->OnUploadAttempt([&uploads] { uploads.Add(506); });
    communication->ScriptUploads({false, true});
    ActionParameters parameters;
    service->SendFiles(parameters);  // fails: 3 minutes to wait
    root.clock->Advance(std::chrono::minutes(2));
    service->SendFiles(parameters);
    EXPECT_EQ(Logged("Waiting before retrying inventory upload file. Remaining 1 minutes"), 1u);
    EXPECT_EQ(Logged("Resheduling inventory upload file"), 1u);
    // The placed run waits in the scheduler, not on a worker: it runs once the clock has passed it.
    EXPECT_EQ(communication->Uploads(), 1u);
    root.clock->Advance(std::chrono::seconds(65));
    ASSERT_TRUE(uploads.WaitFor(2));
    const auto sleeps = root.sleeper->Sleeps();
    EXPECT_EQ(std::find(sleeps.begin(), sleeps.end(), std::chrono::milliseconds(65000)), sleeps.end());
    // The attempts as the hook saw them: the fake counts an attempt only after its hook returns.
    EXPECT_EQ(uploads.Codes(), (std::vector<unsigned>{506, 506}));
}

TEST_F(ServiceActionsExchangeTest, TheUploadListIsTheValidModulesExtensionsThenTheCoresOwn) {
    BuildService();
    ActionParameters parameters;
    service->SendFiles(parameters);
    auto shelf = std::make_unique<PluginShelf>();
    shelf->Add(TABULO, Plugin(TABULO, {".zipinv", ".zipsw"}));
    shelf->Add(DELVAR, Plugin(DELVAR, {".zipdelvar"}));
    shelf->Add(METERIX, Plugin(METERIX, {".zipmeter"}));
    UseValidator(std::move(shelf), {DELVAR, TABULO});
    root.clock->Advance(std::chrono::hours(2));  // past the wait the failed upload set
    service->SendFiles(parameters);
    const auto lists = communication->ExtensionLists();
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0], (std::vector<std::string>{".zipcore"}));
    EXPECT_EQ(lists[1], (std::vector<std::string>{".zipinv", ".zipsw", ".zipdelvar", ".zipcore"}));
}

std::string PendingTask(unsigned id, unsigned code) {
    return "{\"id\":" + std::to_string(id) + ",\"data\":{\"actionCode\":" + std::to_string(code) +
           ",\"applicationCode\":0,\"taskName\":\"T\",\"parameters\":{},\"schedule\":{\"delay\":5,\"date\":\"" +
           "1900000000000\"}}}";
}

TEST_F(ServiceActionsExchangeTest, PendingCoreTasksBecomeSchedulesInAnswerOrder) {
    BuildService();
    communication->Script({{true, "[" + PendingTask(41, 504) + "," + PendingTask(42, 32030) + "]"}, {true, "[]"}});
    Run(ServiceActions::DOWNLOAD_PENDING_TASKS);
    EXPECT_EQ(Sql("select action_code || ' ' || next_execution || ' ' || expiration_seconds from "
                  "ACTION_SYSTEM_SCHEDULES order by id"),
              "504 1900000000 300\n32030 1900000000 300");
    const auto sent = communication->Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].guid, std::optional<std::string>("GUID-1"));
    EXPECT_EQ(sent[0].applicationCode, 0u);
}

TEST_F(ServiceActionsExchangeTest, TheTrayStatusIsTheArchiveOfTheConfiguredFlagForTheCore) {
    configuration->Configuration().showIcon = true;
    std::vector<ModuleAction> queued;
    auto recorder = std::make_shared<NiceMock<MockActionSystem>>();
    ON_CALL(*recorder, RunActionAsync(_)).WillByDefault([&queued](const ModuleAction& a) { queued.push_back(a); });
    recorder->QueueDelayedThroughRunActionAsync();
    BuildService(recorder);
    ActionParameters parameters;
    service->OnUpdateTrayIconStatus(parameters);
    ASSERT_EQ(queued.size(), 1u);
    auto delayed = queued[0].GetParameters();
    EXPECT_EQ(delayed.Get<std::uint32_t>(ServiceActions::PARAMETER_ACTION_CODE), ServiceActions::TRAY_ICON_STATUS);
    EXPECT_EQ(delayed.Get<std::uint32_t>(ServiceActions::PARAMETER_ACTION_CODE_DELAY), 0u);
    const auto info = Deserialize<TrayIconInfo>(delayed.Get<std::string>(ServiceActions::PARAMETER_MESSAGE));
    EXPECT_EQ(info, (TrayIconInfo{true, "Agent", "core.ico", "core.ico", ""}));
}

TEST_F(ServiceActionsExchangeTest, ABroadcastWithoutItsCodeSaysSo) {
    BuildService();
    const auto response = Run(ServiceActions::BROADCAST);
    EXPECT_EQ(response.GetMessage(), std::optional<std::string>("BroadCastAction Unable to read ActionCode parameter"));
}

TEST_F(ServiceActionsExchangeTest, ANewConfigurationRefreshesTheCoreBeforeTheModulesHearOfIt) {
    configuration->Configuration().tabulo.reset();
    auto recorder = std::make_shared<NiceMock<MockActionSystem>>();
    std::vector<std::string> events;
    recorder->QueueDelayedThroughRunActionAsync();
    ON_CALL(*recorder, RunActionAsync(_)).WillByDefault([&events](const ModuleAction& action) {
        auto parameters = action.GetParameters();
        const unsigned code = parameters.Exist(ServiceActions::PARAMETER_ACTION_CODE)
                                  ? parameters.Get<std::uint32_t>(ServiceActions::PARAMETER_ACTION_CODE)
                                  : action.GetActionCode();
        events.push_back("run " + std::to_string(code));
    });
    BuildService(recorder);
    auto tabulo = Plugin(TABULO, {});
    auto shelf = std::make_unique<PluginShelf>();
    shelf->Add(TABULO, tabulo);
    UseValidator(std::move(shelf), {TABULO});
    // The new profile drops the asset inventory and shows the icon.
    configuration->Configuration().showIcon = true;
    configuration->Configuration().communication.port = 4242;
    EXPECT_CALL(*tabulo, GetAction(32011u, _)).Times(0);
    ActionParameters parameters;
    parameters.Set<std::uint32_t>(ServiceActions::PARAMETER_BROADCAST_ACTION_CODE, ServiceActions::NEW_CONFIGURATION);
    service->BroadCastAction(parameters);
    EXPECT_FALSE(validator->IsModuleValid(TABULO));
    EXPECT_EQ(service->Configuration().communication.port, 4242);
    ASSERT_EQ(communication->SettingsSet().size(), 1u);
    EXPECT_EQ(communication->SettingsSet()[0].port, 4242);
    EXPECT_EQ(events, (std::vector<std::string>{"run 32028"}));

    // With the module enabled again, it hears of the code after the core's tray status; the core
    // module itself is not among the receivers.
    configuration->Configuration().tabulo = TabuloConfigurationInfo();
    events.clear();
    EXPECT_CALL(*tabulo, GetAction(32011u, _)).Times(1).WillOnce([](unsigned code, const ActionParameters& p) {
        ModuleAction action(p);
        action.SetActionCode(code);
        return action;
    });
    service->BroadCastAction(parameters);
    EXPECT_EQ(events, (std::vector<std::string>{"run 32028", "run 32011"}));
}

// The update action's reaction to each result, over a recording action system: a retry is a
// stored one-shot schedule 600 s out that carries the attempt state.
class UpdateActionTest : public ServiceActionsExchangeTest {
protected:
    void SetUp() override {
        configuration->Configuration().profile = 7;
        configuration->Configuration().communication.serverAddress.push("https://127.0.0.1:9/node/CommunicationNodeV2");
        ON_CALL(*recorder, AddScheduledAction(_)).WillByDefault([this](const Schedule& schedule) {
            retries.push_back(schedule);
            return static_cast<std::uint32_t>(retries.size());
        });
        BuildService(recorder);
    }
    /// Runs 510 with the parameters; answers the retry it placed, if any.
    std::optional<Schedule> RunUpdate(ActionParameters parameters) {
        const auto before = retries.size();
        service->OnUpdateAgent(parameters);
        if (retries.size() == before) return std::nullopt;
        return retries.back();
    }
    static ActionParameters Task() {
        ActionParameters parameters;
        parameters.Set<std::uint32_t>(COMMON_PARAMETER_REQUEST_ID, 42);
        return parameters;
    }

    std::shared_ptr<NiceMock<MockActionSystem>> recorder = std::make_shared<NiceMock<MockActionSystem>>();
    std::vector<Schedule> retries;
};

TEST_F(UpdateActionTest, SixCommunicationErrorsRetryFiveTimesThenSwitchToTheNode) {
    updates->byUpdateServer.assign(6, INSTALL_FILE_STATUS_UNUSABLE);
    std::optional<Schedule> retry = Schedule(Task());
    for (int attempt = 1; attempt <= 6; ++attempt) {
        retry = RunUpdate(retry->GetParameters());
        ASSERT_TRUE(retry) << attempt;
        EXPECT_EQ(retry->GetActionCode(), ServiceActions::UPDATE_AGENT);
        EXPECT_EQ(retry->GetNextExecution().time_since_epoch(), std::chrono::seconds(NowSeconds() + 600)) << attempt;
        auto parameters = retry->GetParameters();
        EXPECT_EQ(parameters.Get<std::int32_t>(ServiceActions::PARAMETER_UPDATE_ATTEMPTS), attempt);
        EXPECT_EQ(parameters.Exist(ServiceActions::PARAMETER_UPDATE_BY_UPDATE_SERVER), attempt == 6) << attempt;
    }
    EXPECT_FALSE(retry->GetParameters().Get<bool>(ServiceActions::PARAMETER_UPDATE_BY_UPDATE_SERVER));
    EXPECT_EQ(Logged("Communication error. The next attempt will be by Dexmon."), 1u);
    EXPECT_EQ(Logged("Communication error. Retry in 600 seconds; Attemps [5/5]"), 1u);
    // The switched retry asks the node, and a node error retries without end.
    updates->byNode.assign(1, INSTALL_FILE_STATUS_UNUSABLE);
    ASSERT_TRUE(RunUpdate(retry->GetParameters()));
    EXPECT_EQ(updates->calls.back(), "node");
    EXPECT_EQ(updates->created.back(),
              (std::pair<std::uint32_t, std::string>{7, "https://127.0.0.1:9/node/CommunicationNodeV2"}));
}

TEST_F(UpdateActionTest, ResultsGiveTheirTaskStatuses) {
    struct Case {
        const char* name;
        std::int32_t attempts;  // made before this run
        std::vector<InstallStatus> server;
        std::vector<InstallStatus> node;
        bool retried;
        std::vector<std::string> statuses;  // after the opening "2:"
        std::vector<std::string> calls;
    } const cases[] = {
        {"up to date on both ways",
         0,
         {INSTALL_UP_TO_DATE},
         {INSTALL_UP_TO_DATE},
         false,
         {"2:Agent is up to date"},
         {"server", "node"}},
        {"no version at the second attempt", 1, {INSTALL_NO_VERSION_ON_SERVER}, {}, true, {"8:"}, {"server"}},
        {"updating on the server at the sixth attempt", 5, {INSTALL_UPDATING_ON_SERVER}, {}, true, {"8:"}, {"server"}},
        {"installed", 0, {INSTALL_INSTALLER_SUCCEEDED}, {}, false, {"2:"}, {"server"}},
        {"install failed", 0, {INSTALL_INSTALLER_FAILED}, {}, false, {"8:"}, {"server"}},
        {"download failed", 0, {INSTALL_DOWNLOAD_FAILED}, {}, true, {"8:"}, {"server"}},
        {"still running", 0, {INSTALL_NO_INSTALLER_FILE}, {}, false, {}, {"server"}},
        {"communication error",
         0,
         {static_cast<InstallStatus>(15)},
         {},
         true,
         {"7:failed to update agent retry in 600 seconds "},
         {"server"}},
    };
    for (const auto& c : cases) {
        communication = std::make_shared<FakeCommunicationSystem>();
        updates = std::make_shared<UpdateScript>();
        updates->byUpdateServer.assign(c.server.begin(), c.server.end());
        updates->byNode.assign(c.node.begin(), c.node.end());
        retries.clear();
        module.reset();
        BuildService(recorder);
        auto parameters = Task();
        if (c.attempts) parameters.Set<std::int32_t>(ServiceActions::PARAMETER_UPDATE_ATTEMPTS, c.attempts);
        const auto retry = RunUpdate(parameters);
        EXPECT_EQ(retry.has_value(), c.retried) << c.name;
        std::vector<std::string> expected{"2:"};
        expected.insert(expected.end(), c.statuses.begin(), c.statuses.end());
        EXPECT_EQ(Statuses(*communication), expected) << c.name;
        EXPECT_EQ(updates->calls, c.calls) << c.name;
    }
    EXPECT_EQ(Logged("Version not found on server after 5 attempts"), 0u);
}

TEST_F(UpdateActionTest, ABusyUpdateSaysItIsRunning) {
    std::promise<void> entered, release;
    auto released = release.get_future().share();
    struct Blocking : IUpdateManager {
        std::promise<void>* entered;
        std::shared_future<void> released;
        InstallStatus UpdateAgentByRenova() override {
            entered->set_value();
            released.wait();
            return INSTALL_INSTALLER_SUCCEEDED;
        }
        InstallStatus UpdateAgentByDexmon() override { return INSTALL_UP_TO_DATE; }
        bool VerificationFailed() const override { return false; }
    };
    module.reset();
    Build(
        [&](std::weak_ptr<ModuleDependencies> dependencies, Korvel::CORE::Module::ActionMap& map,
            std::shared_ptr<Korvel::CORE::ICoreCommunicationSystem> facade,
            const Korvel::CORE::Module::ActionMapper& mapper,
            std::weak_ptr<Korvel::CORE::IConfigurationManager> manager) {
            auto group =
                std::make_unique<ServiceActions>(dependencies, facade, map, mapper, manager,
                                                 [&](std::weak_ptr<ICommunicationSystem>, std::uint32_t, std::string) {
                                                     auto blocking = std::make_unique<Blocking>();
                                                     blocking->entered = &entered;
                                                     blocking->released = released;
                                                     return blocking;
                                                 });
            service = group.get();
            std::vector<std::unique_ptr<Korvel::CORE::CoreActionsBase>> groups;
            groups.push_back(std::move(group));
            return groups;
        },
        recorder);
    auto running =
        std::async(std::launch::async, [&] { service->OnUpdateAgent(*std::make_unique<ActionParameters>()); });
    entered.get_future().wait();
    auto parameters = Task();
    service->OnUpdateAgent(parameters);
    release.set_value();
    running.get();
    EXPECT_EQ(Statuses(*communication), (std::vector<std::string>{"7:already Runing"}));
}

}  // namespace
