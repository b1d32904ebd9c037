#include "Modules/HELVIO/Actions/AuthorizationStateMachine.h"
#include "Tests/Support/DataBaseTestSupport.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestCaseName.h"
#include "Tests/Support/TestRoot.h"

#include <boost/algorithm/string/trim.hpp>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Korvel::Helvio::AuthorizationStateMachine;
using Korvel::Helvio::SessionData;
using State = AuthorizationStateMachine::State;

// One path through the machine: the events in order and what must have happened.
struct PathCase {
    std::string name;
    std::vector<std::pair<char, int>> events;  // 'A': authorization (1 required), 'U': user response
    State state;
    std::vector<std::string> calls;
};

class AuthorizationStateMachineTest : public testing::TestWithParam<PathCase> {
protected:
    Korvel::Testing::TestRoot root;
};

TEST_P(AuthorizationStateMachineTest, EventsLeadThroughTheTableAndIgnoredOnesChangeNothing) {
    std::vector<std::string> calls;
    AuthorizationStateMachine machine(
        SessionData(),
        [&](const Korvel::Common::ResponseTypes& value) { calls.push_back("response " + std::to_string(value)); },
        [&]() { calls.push_back("start"); }, [&]() { calls.push_back("finish"); });
    machine.Start();
    EXPECT_EQ(machine.CurrentState(), State::ProcAuth);
    for (const auto& [kind, value] : GetParam().events) {
        if (kind == 'A')
            machine.ProcessAuthorization(value != 0);
        else
            machine.UserResponse(value);
    }
    EXPECT_EQ(Korvel::Helvio::StateName(machine.CurrentState()), Korvel::Helvio::StateName(GetParam().state));
    EXPECT_EQ(calls, GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AuthorizationStateMachineTest,
    testing::Values(PathCase{"NoEvent", {}, State::ProcAuth, {}},
                    PathCase{"NotRequired", {{'A', 0}}, State::Exit, {"start", "response 1", "finish"}},
                    PathCase{"RequiredWaits", {{'A', 1}}, State::WaitForUserResponse, {}},
                    PathCase{"Accepted", {{'A', 1}, {'U', 1}}, State::Exit, {"start", "response 1", "finish"}},
                    PathCase{"Denied", {{'A', 1}, {'U', 0}}, State::Exit, {"response 0", "finish"}},
                    PathCase{"TimedOut", {{'A', 1}, {'U', 2}}, State::Exit, {"response 0", "finish"}},
                    PathCase{"AnswerBeforeQuestionIgnored", {{'U', 1}}, State::ProcAuth, {}},
                    PathCase{"SecondAuthorizationIgnored", {{'A', 1}, {'A', 0}}, State::WaitForUserResponse, {}},
                    PathCase{"AnswerAfterExitIgnored",
                             {{'A', 0}, {'U', 1}, {'U', 0}},
                             State::Exit,
                             {"start", "response 1", "finish"}}),
    [](const testing::TestParamInfo<PathCase>& info) {
        return Korvel::Testing::TestCaseName(info.index, info.param.name);
    });

TEST(AuthorizationStateMachineCallbacks, EmptyCallbacksAreSkippedAndTheNotifyStatesRecordTheAnswer) {
    Korvel::Testing::TestRoot root;
    AuthorizationStateMachine accepted(SessionData(), {}, {}, {});
    accepted.Start();
    EXPECT_EQ(accepted.RecordedResponse(), -1);
    accepted.ProcessAuthorization(true);
    accepted.UserResponse(1);
    EXPECT_EQ(accepted.CurrentState(), State::Exit);
    EXPECT_EQ(accepted.RecordedResponse(), 1);
    accepted.Stop();

    AuthorizationStateMachine denied(SessionData(), {}, {}, {});
    denied.Start();
    denied.ProcessAuthorization(true);
    denied.UserResponse(7);
    EXPECT_EQ(denied.RecordedResponse(), 0);
    // Events before the start and after the stop reach nothing.
    AuthorizationStateMachine idle(SessionData(), {}, {}, {});
    idle.UserResponse(1);
    idle.ProcessAuthorization(false);
    EXPECT_EQ(idle.RecordedResponse(), -1);
}

// A callback that throws: the machine goes on through its table and ends in Exit.
struct ThrowingCase {
    std::string name;
    std::string thrower;  // "start", "response" or "finish"
    bool required;
    std::vector<std::string> calls;
    std::string state;  // the state named by the error line
};

class AuthorizationStateMachineThrowTest : public testing::TestWithParam<ThrowingCase> {
protected:
    Korvel::Testing::TestRoot root;
    int logging = (Korvel::Testing::LogAtLevel(7), 0);
};

TEST_P(AuthorizationStateMachineThrowTest, AThrowingCallbackIsLoggedAndTheMachineStillReachesExit) {
    std::vector<std::string> calls;
    const auto call = [&](const std::string& name) {
        calls.push_back(name);
        if (name.starts_with(GetParam().thrower)) throw std::runtime_error("database or disk is full");
    };
    AuthorizationStateMachine machine(
        SessionData(), [&](const Korvel::Common::ResponseTypes& value) { call("response " + std::to_string(value)); },
        [&]() { call("start"); }, [&]() { call("finish"); });
    machine.Start();
    machine.ProcessAuthorization(GetParam().required);
    if (GetParam().required) machine.UserResponse(1);
    EXPECT_EQ(machine.CurrentState(), State::Exit);
    EXPECT_EQ(calls, GetParam().calls);
    EXPECT_EQ(machine.RecordedResponse(), 1);
    const auto lines = Korvel::Testing::FindLogLines(root.LogFile(), "database or disk is full");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "ERR");
    EXPECT_NE(lines[0].message.find(GetParam().state), std::string::npos) << lines[0].message;
    // Events after the end reach nothing.
    machine.UserResponse(0);
    EXPECT_EQ(calls, GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(
    Callbacks, AuthorizationStateMachineThrowTest,
    testing::Values(ThrowingCase{"Start", "start", true, {"start", "response 1", "finish"}, "StartRemoteControlServer"},
                    ThrowingCase{"Response", "response", true, {"start", "response 1", "finish"}, "NotifyAccept"},
                    ThrowingCase{
                        "ResponseWithoutConsent", "response", false, {"start", "response 1", "finish"}, "NotifyAccept"},
                    ThrowingCase{"Finish", "finish", true, {"start", "response 1", "finish"}, "Exit"}),
    [](const testing::TestParamInfo<ThrowingCase>& info) {
        return Korvel::Testing::TestCaseName(info.index, info.param.name);
    });

TEST(AuthorizationStateMachineLog, StartProcAuthAndTheWaitLogOnlyAnExclamationMarkAtLevelSeven) {
    Korvel::Testing::TestRoot root;
    Korvel::Testing::LogAtLevel(7);
    AuthorizationStateMachine machine(SessionData(), {}, {}, {});
    machine.Start();
    machine.ProcessAuthorization(true);
    std::vector<std::string> marks;
    for (const auto& text : Korvel::Testing::ReadLogLines(root.LogFile())) {
        const auto line = Korvel::Testing::ParseLogLine(text);
        if (!line || line->function.find("LogStateEntry") == std::string::npos) continue;
        // The detail level adds " in FILE@LINE" after the text.
        marks.push_back(line->level + " " + boost::trim_copy(line->message.substr(0, line->message.find(" in "))));
    }
    EXPECT_EQ(marks, (std::vector<std::string>(3, "DET !")));
}

}  // namespace
