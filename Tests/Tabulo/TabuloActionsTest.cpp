#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Platform/Platform.h"
#include "Modules/TABULO/Actions/TabuloActions.h"
#include "Modules/TABULO/DataAccess/TabuloDataSourceV2.h"
#include "Tests/Tabulo/TabuloActionsTesting.h"

#include <future>
#include <thread>

namespace {

using namespace Korvel::Common;
using Korvel::Tabulo::TabuloDataSourceV2;
using Korvel::Testing::TaskStatus;
using std::chrono::seconds;
using testing::_;

class TabuloActionsTest : public Korvel::Testing::TabuloActionsFixture {
protected:
    /// The waiting period and the last inventory, `ago` seconds before now (none when negative).
    void History(std::uint32_t period, std::int64_t ago) {
        ASSERT_TRUE(TabuloDataSourceV2::updateInventoryChangedPeriod(period));
        if (ago >= 0) {
            ASSERT_TRUE(V2::DataBase::SetDataTable("TABULO_INVENTORY", static_cast<std::int32_t>(UnixNow() - ago)));
        }
    }
    /// Makes the next RunActionAsync call wait until `release` is set; `entered` is set on entry.
    void HoldNextQueued(std::promise<void>& entered, std::shared_future<void> release) {
        auto once = std::make_shared<std::atomic<bool>>(false);
        ON_CALL(*actionSystem, RunActionAsync(_))
            .WillByDefault([this, once, &entered, release](const ModuleAction& action) {
                {
                    std::lock_guard lock(mutex);
                    queued.push_back(action);
                }
                if (!once->exchange(true)) {
                    entered.set_value();
                    release.wait();
                }
            });
    }
    static ActionParameters Message(const std::string& text) {
        auto parameters = Task();
        parameters.Set<wxString>("message", wxString::FromUTF8(text.data(), text.size()));
        return parameters;
    }
};

TEST_F(TabuloActionsTest, AChangeWithinThePeriodIsDeferredToOneScheduleAtThePeriodsEnd) {
    Module(SERVICE_MODE);
    History(3600, 100);
    Run(32022);
    EXPECT_EQ(Lines("TABULO incremental inventory execution will be in 3510 seconds").size(), 1u);
    auto deferred = AddedFor(32023);
    ASSERT_EQ(deferred.size(), 1u);
    EXPECT_EQ(deferred[0].GetNextExecution(), In(3510));
    EXPECT_EQ(deferred[0].GetPeriodSeconds(), 0);
    EXPECT_EQ(Stored("TABULO_ACTIONCODE_32023"), std::to_string(lastScheduleId));
    const auto target = deferred[0].GetNextExecution();

    // A second change 10 s later replaces the schedule by one at the same target time.
    const unsigned int firstId = lastScheduleId;
    root.clock->Advance(seconds(10));
    Run(32023);
    EXPECT_EQ(Lines("TABULO incremental inventory execution will be in 3500 seconds").size(), 1u);
    EXPECT_EQ(deleted, (std::vector<unsigned int>{firstId}));
    deferred = AddedFor(32023);
    ASSERT_EQ(deferred.size(), 2u);
    EXPECT_EQ(deferred[1].GetNextExecution(), target);
    EXPECT_EQ(Stored("TABULO_ACTIONCODE_32023"), std::to_string(lastScheduleId));
    EXPECT_TRUE(QueuedCodes().empty());

    // At its time the schedule runs the throttle as a software change, which now asks for 1036.
    root.clock->Set(std::chrono::system_clock::time_point(target.time_since_epoch()));
    ASSERT_TRUE(deferred[1].GetFunction());
    deferred[1].GetFunction()();
    EXPECT_EQ(QueuedCodes(), (std::vector<unsigned int>{1036}));
    EXPECT_EQ(Lines("Software changes successful, executing TABULO incremental inventory.").size(), 1u);
}

TEST_F(TabuloActionsTest, WithoutAWaitingPeriodAChangeAsksForTheIncrementalInventoryAtOnce) {
    struct Case {
        const char* what;
        std::uint32_t period;
        std::int64_t ago;  // last inventory this long before now; negative: none stored
        bool requested;
    };
    const Case cases[] = {
        {"no inventory stored", 3600, -1, true},
        {"period 0", 0, 100, true},
        {"period over", 3600, 3600, true},
        {"clock set before the last inventory", 3600, -50, false},
        {"clock equal to the last inventory", 3600, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        V2::DataBase::ClearTable("DATA");
        TakeQueued();
        added.clear();
        Module(SERVICE_MODE);
        ASSERT_TRUE(TabuloDataSourceV2::updateInventoryChangedPeriod(c.period));
        if (c.ago != -1) {
            ASSERT_TRUE(V2::DataBase::SetDataTable("TABULO_INVENTORY", static_cast<std::int32_t>(UnixNow() - c.ago)));
        }
        auto parameters = Task(5);
        parameters.Set<std::uint32_t>("BroadCastActionCode", 32022);
        Run(32022, parameters);
        const auto queuedActions = TakeQueued();
        ASSERT_EQ(queuedActions.size(), c.requested ? 1u : 0u);
        if (c.requested) {
            EXPECT_EQ(queuedActions[0].GetActionCode(), 1036u);
            EXPECT_TRUE(queuedActions[0].GetParameters().GetMap() == parameters.GetMap());
        }
        EXPECT_TRUE(AddedFor(32023).empty());
    }
}

TEST_F(TabuloActionsTest, OneChangeOfAKindAtATimeWhileTheOtherKindGoesOn) {
    Module(SERVICE_MODE);
    History(3600, -1);
    std::promise<void> entered, release;
    HoldNextQueued(entered, release.get_future().share());
    std::thread first([this] { Run(32022); });
    entered.get_future().wait();

    Run(32022);
    const auto busy = Lines("Hardware changes event already running");
    ASSERT_EQ(busy.size(), 1u);
    EXPECT_EQ(busy[0].level, "ERR");
    EXPECT_EQ(QueuedCodes(), (std::vector<unsigned int>{1036}));
    Run(32023);
    EXPECT_EQ(QueuedCodes(), (std::vector<unsigned int>{1036, 1036}));
    release.set_value();
    first.join();
    EXPECT_TRUE(Lines("Software changes event already running").empty());
    EXPECT_TRUE(added.empty());
}

TEST_F(TabuloActionsTest, AServerMessageGoesToEveryUserSessionInTheService) {
    const std::string longest(Korvel::Tabulo::IPC_VALUE_LIMIT, 'm');
    struct Case {
        const char* what;
        CodeModes mode;
        std::optional<std::string> message;
        std::map<std::uint64_t, IPCSessionData> sessions;
        std::vector<TaskStatus> statuses;
        std::vector<std::uint64_t> sentTo;
        const char* logged;  // none: the log holds the whole text, too long a line to search
    };
    const std::map<std::uint64_t, IPCSessionData> two{{502, {"bob", 12, "/bin/u", 502}},
                                                      {501, {"alice", 11, "/bin/u", 501}}};
    const std::vector<Case> cases{
        {"two sessions",
         SERVICE_MODE,
         "Reinicie el equipo ñ",
         two,
         {{TASK, 7, ""}, {TASK, 2, ""}, {TASK, 2, ""}},
         {501, 502},
         "Sending message to sid 501 pid alice"},
        {"user process", USER_MODE, "hola", two, {{TASK, 7, ""}}, {}, "trying to send mesage to User hola"},
        {"no message",
         SERVICE_MODE,
         std::nullopt,
         two,
         {{TASK, 7, ""}, {TASK, 8, "Invalid Parameters"}},
         {},
         "Invalid Parameters"},
        {"no session",
         SERVICE_MODE,
         "hola",
         {},
         {{TASK, 7, ""}, {TASK, 8, "No users to send OnShowMessage"}},
         {},
         "No users to send OnShowMessage"},
        {"longest text", SERVICE_MODE, longest, {{9, {}}}, {{TASK, 7, ""}, {TASK, 2, ""}}, {9}, nullptr},
        {"over the record",
         SERVICE_MODE,
         longest + "m",
         two,
         {{TASK, 7, ""}, {TASK, 8, "Invalid Parameters"}},
         {},
         "at most 65279 fit an IPC message"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        communication = std::make_shared<Korvel::Testing::FakeCommunicationSystem>();
        communication->SetUsers(c.sessions);
        std::filesystem::remove(root.LogFile());
        Module(c.mode);
        Run(1027, c.message ? Message(*c.message) : Task());
        EXPECT_EQ(Statuses(), c.statuses);
        const auto sent = communication->IpcSent();
        ASSERT_EQ(sent.size(), c.sentTo.size());
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].second, c.sentTo[i]);
            EXPECT_EQ(sent[i].first, IPCMessage(0, 32016, "message", *c.message));
        }
        if (c.logged) {
            EXPECT_FALSE(Lines(c.logged).empty());
        }
    }
}

TEST_F(TabuloActionsTest, PendingTasksBecomeSchedulesInTheServersOrderOneFetchAtATime) {
    Module(SERVICE_MODE);
    const std::string tasks =
        R"([{"id":41,"data":{"actionCode":1037,"applicationCode":1,"parameters":{},"schedule":{"delay":0}}},)"
        R"({"id":42,"data":{"actionCode":1074,"applicationCode":1,"parameters":{},"schedule":{"delay":0}}}])";
    for (const unsigned int code : {1046u, 32027u}) {
        SCOPED_TRACE(code);
        added.clear();
        communication->Script({{true, tasks}, {true, "[]"}});
        Run(code);
        ASSERT_EQ(added.size(), 2u);
        EXPECT_EQ(added[0].GetActionCode(), 1037u);
        EXPECT_EQ(boost::get<std::uint32_t>(added[0].GetParameters().GetMap().at(COMMON_PARAMETER_REQUEST_ID)), 41u);
        EXPECT_EQ(added[1].GetActionCode(), 1074u);
        EXPECT_TRUE(added[1].GetFunction());
        const auto asked = communication->Sent();
        EXPECT_EQ(asked.back().guid, std::optional<std::string>("guid-1"));
        EXPECT_EQ(asked.back().applicationCode, 1u);
    }

    // A second fetch while one is running leaves at once.
    std::promise<void> entered, release;
    auto released = release.get_future().share();
    EXPECT_CALL(*identification, GetGuid()).WillOnce([&] {
        entered.set_value();
        released.wait();
        return std::string("guid-1");
    });
    std::thread first([this] { Run(1046); });
    entered.get_future().wait();
    const auto asked = communication->Sent().size();
    Run(32027);
    EXPECT_EQ(Lines("Get pending task action is already running").size(), 1u);
    EXPECT_EQ(communication->Sent().size(), asked);
    release.set_value();
    first.join();
}

TEST_F(TabuloActionsTest, ATotalInventoryIsAskedForAtOnceOrReprogrammedFiveMinutesLater) {
    Module(SERVICE_MODE);
    std::promise<void> entered, release;
    HoldNextQueued(entered, release.get_future().share());
    std::thread first([this] { Run(1072); });
    entered.get_future().wait();
    Run(1072);
    release.set_value();
    first.join();
    EXPECT_EQ(Requested(), (std::vector<unsigned int>{1074}));
    const auto busy = Lines("Reprograming schedule of tabulo total inventory");
    ASSERT_EQ(busy.size(), 1u);
    EXPECT_EQ(busy[0].level, "WRN");
    const auto later = AddedFor(1072);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].GetNextExecution(), In(300));
    EXPECT_EQ(later[0].GetPeriodSeconds(), 0);
}

TEST_F(TabuloActionsTest, TheUserProcessKeepsTheDeliveredSectionText) {
    Module(USER_MODE);
    Run(32004);
    EXPECT_EQ(Stored("TABULO_ACTIONS_LOCAL_ParameterConfigurationInfo"), "");
    AgentConfigurationInfo configuration;
    configuration.profile = 4;
    configuration.tabulo->extensionToScan = {"pdf"};
    ActionParameters parameters;
    parameters.Set(COMMON_PARAMETER_CONFIGURATION, configuration);
    Run(32004, parameters);
    std::ostringstream expected;
    expected << *configuration.tabulo;
    EXPECT_EQ(Stored("TABULO_ACTIONS_LOCAL_ParameterConfigurationInfo"), expected.str());
    EXPECT_EQ(Lines("Applying new configuration to module").size(), 1u);

    // A delivery without the section keeps the stored text.
    configuration.tabulo.reset();
    parameters.Set(COMMON_PARAMETER_CONFIGURATION, configuration);
    Run(32004, parameters);
    EXPECT_EQ(Lines("missing configuration").at(0).level, "ERR");
    EXPECT_EQ(Stored("TABULO_ACTIONS_LOCAL_ParameterConfigurationInfo"), expected.str());
}

}  // namespace
