#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Modules/HELVIO/Actions/HelvioActions.h"
#include "Modules/HELVIO/DataAccess/HelvioDataSourceV2.h"
#include "Tests/Helvio/HelvioTesting.h"
#include "Tests/Support/TestCaseName.h"

#include <wx/string.h>

#include <stdexcept>

namespace {

using namespace Korvel::Common;
using Korvel::Helvio::AuthorizationStateMachine;
using Korvel::Helvio::HelvioActions;
using Korvel::Helvio::HelvioDataSourceV2;
using Korvel::Helvio::ServerHandler;
using Korvel::Testing::Json;

constexpr const char* kToken = "T0k3n-secret-value";

// A task result as the server reads it: id, status and the decoded response text.
struct Result {
    std::string id;
    std::string status;
    std::string response;
};

class HelvioSessionTest : public Korvel::Testing::HelvioFixture {
protected:
    HelvioSessionTest() {
        ON_CALL(*identification, GetGuid()).WillByDefault(testing::Return("guid-1"));
        root.consoleSession->user = Platform::ConsoleUser{"alice", 501};
        communication->SetUsers({{7, IPCSessionData{"alice", 70, "/bin/user", 501}}});
    }

    ActionParameters Request(std::optional<std::string> authorize, std::uint32_t id = 77) {
        ActionParameters parameters;
        parameters.Set<wxString>(HelvioActions::SESSION_TOKEN_PARAMETER, wxString::FromUTF8(kToken));
        parameters.Set<wxString>(HelvioActions::USERNAME_PARAMETER, wxString("Tech One"));
        parameters.Set<std::uint32_t>(COMMON_PARAMETER_REQUEST_ID, id);
        if (authorize) parameters.Set<wxString>(HelvioActions::AUTHORIZE_PARAMETER, wxString::FromUTF8(*authorize));
        return parameters;
    }
    ActionParameters Answer(const std::string& value, std::optional<std::uint64_t> sender = 7) {
        ActionParameters parameters;
        parameters.Set<std::string>(HelvioActions::AUTHORIZATION_RESPONSE_PARAMETER, value);
        if (sender) parameters.Set<std::uint64_t>(Korvel::Common::COMMON_PARAMETER_IPC_SENDER_SESSION, *sender);
        return parameters;
    }
    ActionParameters Timeout(std::uint32_t id = 77) {
        ActionParameters parameters;
        parameters.Set<std::uint32_t>(COMMON_PARAMETER_REQUEST_ID, id);
        return parameters;
    }
    std::vector<Result> Results() {
        std::vector<Result> results;
        for (const auto& request : communication->Queued()) {
            EXPECT_EQ(request.actionCode, 2u);
            EXPECT_EQ(request.applicationCode, 30u);
            const auto tree = Json(request.message.utf8_string());
            results.push_back({tree.get<std::string>("id"), tree.get<std::string>("status"),
                               Base64Decode(tree.get<std::string>("response"))});
        }
        return results;
    }
    std::vector<std::pair<IPCMessage, unsigned long long>> ConsentRequests() { return communication->IpcSent(); }

    std::unique_ptr<HelvioActions> actions = NewActions();
};

TEST_F(HelvioSessionTest, ASessionWithoutConsentIsAcceptedReportedAndDiscardedThreeSecondsLater) {
    auto request = Request("FALSE");
    (void)actions->OnNewRemoteControlRequest(request);
    EXPECT_TRUE(ConsentRequests().empty());
    const auto results = Results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(communication->Queued()[0].guid, "guid-1");
    EXPECT_EQ(results[0].id, "77");
    EXPECT_EQ(results[0].status, "2");
    const std::string password = ServerHandler::GeneratePassword(kToken);
    EXPECT_EQ(results[0].response, std::string("{\"requiresAuthorization\":\"false\",\"response\":\"1\",\"requestId\":"
                                               "\"77\",\"password\":\"") +
                                       password + "\",\"sessionToken\":\"" + kToken +
                                       "\",\"userName\":\"Tech One\",\"port\":\"5900\",\"localIp\":\"\"}");
    const auto now = root.clock->Now();
    RunQueued();
    const auto trays = core->Trays();
    ASSERT_EQ(trays.size(), 1u);
    EXPECT_EQ(trays[0], (TrayIconInfo{true, "HELVIO", "helvio.ico", "helvio.ico", "Remote control session running"}));
    // The session password is set as given, then the server restarts.
    const auto calls = screenSharing->Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "SetPassword " + password);
    EXPECT_EQ(calls.back(), "Restart");
    const auto finish = AddedFor(HelvioActions::FINISH_SESSION_ACTION);
    ASSERT_EQ(finish.size(), 1u);
    EXPECT_EQ(finish[0].GetNextExecution(),
              std::chrono::time_point_cast<std::chrono::microseconds>(now + std::chrono::seconds(3)));
    EXPECT_EQ(actions->SessionState(), AuthorizationStateMachine::State::Exit);

    // Until 30055 runs, another request is refused; afterwards it is taken.
    auto second = Request("FALSE", 78);
    (void)actions->OnNewRemoteControlRequest(second);
    ASSERT_EQ(Results().size(), 2u);
    EXPECT_EQ(Results()[1].status, "8");
    EXPECT_EQ(Results()[1].response, "Another session is running");
    ActionParameters none;
    (void)actions->OnFinishRemoteControlRequest(none);
    EXPECT_FALSE(actions->SessionState());
    auto third = Request("false", 79);
    (void)actions->OnNewRemoteControlRequest(third);
    EXPECT_EQ(Results().back().status, "2");
}

TEST_F(HelvioSessionTest, ConsentIsAskedOnlyOfTheConsoleUsersSessionAndTimesOutAfterThirtyFiveSeconds) {
    communication->SetUsers(
        {{7, IPCSessionData{"alice", 70, "/bin/user", 501}}, {9, IPCSessionData{"bob", 90, "/bin/user", 502}}});
    auto request = Request(std::nullopt);
    (void)actions->OnNewRemoteControlRequest(request);
    EXPECT_EQ(Logged("Authorize no set, setting true by default"), 1u);
    const auto sent = ConsentRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].second, 7u);
    EXPECT_EQ(sent[0].first, (IPCMessage(0, 32017, "UserName", "Tech One")));
    const auto timeouts = AddedFor(HelvioActions::AUTHORIZATION_TIMEOUT_ACTION);
    ASSERT_EQ(timeouts.size(), 1u);
    EXPECT_EQ(timeouts[0].GetNextExecution(),
              std::chrono::time_point_cast<std::chrono::microseconds>(root.clock->Now() + std::chrono::seconds(35)));
    EXPECT_TRUE(Results().empty());
    EXPECT_EQ(actions->SessionState(), AuthorizationStateMachine::State::WaitForUserResponse);

    // A time-out of another session is ignored; the session's own ends the wait.
    auto other = Timeout(12);
    (void)actions->OnTimeOutAuthorization(other);
    EXPECT_EQ(actions->SessionState(), AuthorizationStateMachine::State::WaitForUserResponse);
    auto own = timeouts[0].GetParameters();
    (void)actions->OnTimeOutAuthorization(own);
    EXPECT_EQ(Logged("HELVIO authorization time-out triggered"), 1u);
    ASSERT_EQ(Results().size(), 1u);
    EXPECT_EQ(Json(Results()[0].response).get<std::string>("response"), "2");
    RunQueued();
    ASSERT_EQ(core->Trays().size(), 1u);
    EXPECT_FALSE(core->Trays()[0].show);
    auto late = Answer("1");
    (void)actions->OnProcessAuthorization(late);
    EXPECT_EQ(Results().size(), 1u);
}

struct AnswerCase {
    std::string name;
    std::string answer;
    std::string response;
    bool shown;
};

class HelvioConsentAnswerTest : public HelvioSessionTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(HelvioConsentAnswerTest, TheAnswerOfTheAskedSessionIsReportedAndDrivesTheIcon) {
    ActionParameters gateway = Request(std::nullopt);
    gateway.Set<wxString>(HelvioActions::SERVICE_SESSION_CODE, wxString(" svc "));
    gateway.Set<wxString>(HelvioActions::AGENT_SESSION_CODE, wxString("agt"));
    (void)actions->OnNewRemoteControlRequest(gateway);
    auto answer = Answer(GetParam().answer);
    (void)actions->OnProcessAuthorization(answer);
    ASSERT_EQ(Results().size(), 1u);
    EXPECT_EQ(Json(Results()[0].response).get<std::string>("response"), GetParam().response);
    RunQueued();
    ASSERT_EQ(core->Trays().size(), 1u);
    EXPECT_EQ(core->Trays()[0].show, GetParam().shown);
    EXPECT_EQ(Logged("new outgoing msg sent"), GetParam().shown ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Answers, HelvioConsentAnswerTest,
                         testing::Values(AnswerCase{"Accepted", "1", "1", true}, AnswerCase{"Denied", "0", "0", false},
                                         AnswerCase{"OtherNumber", "5", "5", false}),
                         [](const testing::TestParamInfo<AnswerCase>& info) {
                             return Korvel::Testing::TestCaseName(info.index, info.param.name);
                         });

TEST_F(HelvioSessionTest, AnswersThatAreNotNumbersOrComeFromSessionsNotAskedLeaveTheWaitRunning) {
    auto request = Request("true");
    (void)actions->OnNewRemoteControlRequest(request);
    auto text = Answer("x");
    (void)actions->OnProcessAuthorization(text);
    EXPECT_EQ(Logged("Unknown authorization response"), 1u);
    for (auto refused : {Answer("1", 9), Answer("1", std::nullopt)}) {
        (void)actions->OnProcessAuthorization(refused);
    }
    const auto lines = Korvel::Testing::FindLogLines(root.LogFile(), "Authorization response refused");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, "ERR");
    EXPECT_EQ(actions->SessionState(), AuthorizationStateMachine::State::WaitForUserResponse);
    EXPECT_TRUE(Results().empty());

    ActionParameters none;
    (void)actions->OnFinishRemoteControlRequest(none);
    auto late = Answer("1");
    (void)actions->OnProcessAuthorization(late);
    EXPECT_EQ(Logged("No fsm to set the response, may be a time out before."), 1u);
}

struct RequestIdCase {
    std::string name;
    std::string id;
    std::optional<std::string> reported;  // none: refused as incomplete
};

class HelvioRequestIdTest : public HelvioSessionTest, public testing::WithParamInterface<RequestIdCase> {};

TEST_P(HelvioRequestIdTest, TheRequestIdIsAThirtyTwoBitNumberAndAnythingElseIsRefused) {
    auto request = Request("false");
    request.Set<wxString>(COMMON_PARAMETER_REQUEST_ID, wxString(GetParam().id));
    (void)actions->OnNewRemoteControlRequest(request);
    if (!GetParam().reported) {
        EXPECT_EQ(Logged("Incomplete parameters... cannot perform the requested action"), 1u);
        EXPECT_TRUE(Results().empty());
        EXPECT_FALSE(actions->SessionState());
        return;
    }
    ASSERT_EQ(Results().size(), 1u);
    EXPECT_EQ(Results()[0].id, *GetParam().reported);
    EXPECT_EQ(Json(Results()[0].response).get<std::string>("requestId"), *GetParam().reported);
}

INSTANTIATE_TEST_SUITE_P(Cases, HelvioRequestIdTest,
                         testing::Values(RequestIdCase{"Largest", "4294967295", "4294967295"},
                                         RequestIdCase{"AboveThirtyTwoBits", "4294967301", std::nullopt},
                                         RequestIdCase{"NotANumber", "7a", std::nullopt}),
                         [](const testing::TestParamInfo<RequestIdCase>& info) {
                             return Korvel::Testing::TestCaseName(info.index, info.param.name);
                         });

// A queue that refuses every message, as the outbox does when its insert fails (a full disk, a
// read-only, locked or damaged database).
class FailingQueueCommunication : public Korvel::Testing::FakeCommunicationSystem {
public:
    void SendAsyncProcessMessage(ProcessMessageRequest& /*request*/) override {
        ++refused;
        throw std::runtime_error("database or disk is full");
    }
    std::atomic<int> refused{0};
};

class HelvioFailingQueueTest : public HelvioSessionTest, public testing::WithParamInterface<bool> {
protected:
    HelvioFailingQueueTest() { failing->SetUsers({{7, IPCSessionData{"alice", 70, "/bin/user", 501}}}); }
    std::shared_ptr<FailingQueueCommunication> failing = std::make_shared<FailingQueueCommunication>();
    std::unique_ptr<HelvioActions> module = NewActionsWith(failing);
};

TEST_P(HelvioFailingQueueTest, AResultThatCannotBeQueuedEndsTheSessionWithAnErrorAndTheNextRequestIsTaken) {
    const bool consent = GetParam();
    auto request = Request(consent ? "true" : "false");
    (void)module->OnNewRemoteControlRequest(request);
    if (consent) {
        auto answer = Answer("1");
        (void)module->OnProcessAuthorization(answer);
    }
    EXPECT_EQ(failing->refused, 1);
    const auto lines = Korvel::Testing::FindLogLines(root.LogFile(), "database or disk is full");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "ERR");
    EXPECT_EQ(module->SessionState(), AuthorizationStateMachine::State::Exit);
    // The session went on past the refused result: icon shown, its end scheduled.
    RunQueued();
    ASSERT_EQ(core->Trays().size(), 1u);
    EXPECT_TRUE(core->Trays()[0].show);
    ASSERT_EQ(AddedFor(HelvioActions::FINISH_SESSION_ACTION).size(), 1u);

    ActionParameters none;
    (void)module->OnFinishRemoteControlRequest(none);
    auto next = Request("false", 78);
    (void)module->OnNewRemoteControlRequest(next);
    EXPECT_EQ(Logged("already running"), 0u);
    EXPECT_EQ(failing->refused, 2);
    EXPECT_EQ(AddedFor(HelvioActions::FINISH_SESSION_ACTION).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Consent, HelvioFailingQueueTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "WithConsent" : "WithoutConsent");
                         });

// An action system that stores no schedule (a database failure, or stored schedules not loaded yet).
class HelvioUnstoredScheduleTest : public HelvioSessionTest {
protected:
    HelvioUnstoredScheduleTest() {
        ON_CALL(*actionSystem, AddScheduledAction(testing::_)).WillByDefault(testing::Return(0u));
    }
};

TEST_F(HelvioUnstoredScheduleTest, AWaitWhoseTimeOutIsNotStoredEndsAtOnceAsTimedOutAndTheNextRequestIsTaken) {
    auto request = Request("true");
    (void)actions->OnNewRemoteControlRequest(request);
    ASSERT_EQ(ConsentRequests().size(), 1u);
    ASSERT_EQ(Results().size(), 1u);
    EXPECT_EQ(Json(Results()[0].response).get<std::string>("response"), "2");
    EXPECT_FALSE(actions->SessionState());
    EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(), "The one-shot schedule of action 30053 was not stored")
                  .at(0)
                  .level,
              "ERR");
    RunQueued();
    ASSERT_EQ(core->Trays().size(), 1u);
    EXPECT_FALSE(core->Trays()[0].show);

    auto next = Request("false", 78);
    (void)actions->OnNewRemoteControlRequest(next);
    ASSERT_EQ(Results().size(), 2u);
    EXPECT_EQ(Results()[1].status, "2");
    EXPECT_EQ(Json(Results()[1].response).get<std::string>("response"), "1");
    // Its end could not be scheduled either: it is discarded at once, and a third is taken.
    EXPECT_FALSE(actions->SessionState());
    auto third = Request("false", 79);
    (void)actions->OnNewRemoteControlRequest(third);
    EXPECT_EQ(Logged("already running"), 0u);
    EXPECT_EQ(Results().size(), 3u);
}

TEST_F(HelvioSessionTest, ARequestWithoutItsMandatoryParametersIsOnlyLogged) {
    for (const char* missing :
         {HelvioActions::SESSION_TOKEN_PARAMETER, HelvioActions::USERNAME_PARAMETER, "ParameterRequestId"}) {
        auto request = Request("false");
        request.Erase(missing);
        (void)actions->OnNewRemoteControlRequest(request);
    }
    EXPECT_EQ(Logged("Incomplete parameters... cannot perform the requested action"), 3u);
    EXPECT_TRUE(Results().empty());
    EXPECT_FALSE(actions->SessionState());
}

struct NobodyCase {
    std::string name;
    std::optional<Platform::ConsoleUser> console;
    std::map<std::uint64_t, IPCSessionData> users;
};

class HelvioNobodyToAskTest : public HelvioSessionTest, public testing::WithParamInterface<NobodyCase> {};

TEST_P(HelvioNobodyToAskTest, WithoutAConsoleUserSessionTheRequestFailsAndNoSessionIsKept) {
    root.consoleSession->user = GetParam().console;
    communication->SetUsers(GetParam().users);
    auto request = Request("true");
    (void)actions->OnNewRemoteControlRequest(request);
    ASSERT_EQ(Results().size(), 1u);
    EXPECT_EQ(Results()[0].status, "8");
    EXPECT_EQ(Results()[0].response, "Unable to send authorization request to user");
    EXPECT_FALSE(actions->SessionState());
    EXPECT_TRUE(ConsentRequests().empty());
    EXPECT_TRUE(AddedFor(HelvioActions::AUTHORIZATION_TIMEOUT_ACTION).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HelvioNobodyToAskTest,
    testing::Values(NobodyCase{"Nobody", std::nullopt, {{7, IPCSessionData{"alice", 70, "/bin/user", 501}}}},
                    NobodyCase{"LoginWindow",
                               Platform::ConsoleUser{"loginwindow", 88},
                               {{7, IPCSessionData{"alice", 70, "/bin/user", 88}}}},
                    NobodyCase{"OnlyOtherUsers",
                               Platform::ConsoleUser{"alice", 501},
                               {{9, IPCSessionData{"bob", 90, "/bin/user", 502}}}}),
    [](const testing::TestParamInfo<NobodyCase>& info) {
        return Korvel::Testing::TestCaseName(info.index, info.param.name);
    });

struct GatewayCase {
    std::string name;
    std::optional<std::string> service;
    std::optional<std::string> agent;
    std::optional<std::string> position;
    std::string stored;  // "serviceid|agentid|position", empty: no row
};

class HelvioGatewaySessionTest : public HelvioSessionTest, public testing::WithParamInterface<GatewayCase> {};

TEST_P(HelvioGatewaySessionTest, TheRequestsGatewayDataReplacesTheStoredOne) {
    Korvel::Common::Configurations::GatewayExchangeSession old;
    old.serviceid = "old";
    old.agentid = "old";
    old.position = 1;
    ASSERT_TRUE(HelvioDataSourceV2::SaveGatewaySession(old));
    auto request = Request("false");
    if (GetParam().service) request.Set<wxString>(HelvioActions::SERVICE_SESSION_CODE, wxString(*GetParam().service));
    if (GetParam().agent) request.Set<wxString>(HelvioActions::AGENT_SESSION_CODE, wxString(*GetParam().agent));
    if (GetParam().position) request.Set<wxString>(HelvioActions::GATEWAY_POSITION, wxString(*GetParam().position));
    (void)actions->OnNewRemoteControlRequest(request);
    EXPECT_EQ(Sql("SELECT serviceid || '|' || agentid || '|' || position FROM HELVIO_GATEWAY_EXCHANGE_SESSION;"),
              GetParam().stored);
    EXPECT_EQ(Logged("Not gateway session information"), GetParam().stored.empty() ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, HelvioGatewaySessionTest,
                         testing::Values(GatewayCase{"PositionKeepsEightBits", " s1 ", "a1", "300", "s1|a1|44"},
                                         GatewayCase{"PositionNotANumber", "s1", "a1", "x", "s1|a1|0"},
                                         GatewayCase{"QuoteKept", "s'1", "a1", std::nullopt, "s'1|a1|0"},
                                         GatewayCase{"BlankCode", "s1", "  ", "2", ""},
                                         GatewayCase{"MissingCode", std::nullopt, "a1", "2", ""}),
                         [](const testing::TestParamInfo<GatewayCase>& info) {
                             return Korvel::Testing::TestCaseName(info.index, info.param.name);
                         });

}  // namespace
