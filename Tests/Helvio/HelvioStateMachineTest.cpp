#include "Modules/HELVIO/Actions/AuthorizationStateMachine.h"
#include "Tests/Support/TestCaseName.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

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

}  // namespace
