#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Modules/TABULO/Actions/SurveyCompletionActions.h"
#include "Tests/Tabulo/TabuloActionsTesting.h"

#include <boost/variant/get.hpp>

namespace {

using namespace Korvel::Common;
using Korvel::Tabulo::SurveyCompletionActions;
using Reply = Korvel::Testing::FakeCommunicationSystem::Reply;

constexpr std::uint64_t SESSION = 0x1234567890ULL;
const char* const PAGE = "https://survey.example/p";

SurveyInfo Flags(bool laptop, bool server, bool desktop) {
    SurveyInfo survey;
    survey.laptop = laptop;
    survey.server = server;
    survey.desktop = desktop;
    return survey;
}

Reply Answer(const std::string& message, std::optional<std::uint32_t> result = std::nullopt) {
    Reply reply(true, message);
    reply.result = result;
    return reply;
}

std::string Due(const std::string& url) {
    return R"({"showAdditionalFieldsSurvey": true, "pageUrl": ")" + url + R"("})";
}

class SurveyCompletionTest : public Korvel::Testing::TabuloActionsFixture {
protected:
    /// A service module whose profile carries the survey flags (none: no survey section).
    void Profile(std::optional<SurveyInfo> survey, CodeModes mode = SERVICE_MODE) {
        AgentConfigurationInfo configuration;
        configuration.additionalSurveyFields = survey;
        Module(mode, configuration);
        TakeQueued();
        added.clear();
    }
    void StoreType(const std::optional<std::string>& type) {
        AgentData data(factory.database, "DATA");
        if (type)
            data.SetString("OPERATING_SYSTEM_TYPE", *type);
        else
            data.DeleteRegistry("OPERATING_SYSTEM_TYPE");
    }
    static ActionParameters Session(std::uint64_t session = SESSION) {
        ActionParameters parameters;
        parameters.Set<std::uint64_t>("SessionEventData", session);
        return parameters;
    }
    /// The scheduled retries of the check: 120 s ahead, with the run's parameters.
    std::size_t Retries() {
        std::size_t count = 0;
        for (const auto& schedule : AddedFor(1069)) {
            EXPECT_EQ(schedule.GetNextExecution(), In(120));
            EXPECT_EQ(schedule.GetPeriodSeconds(), 0);
            EXPECT_EQ(boost::get<std::uint64_t>(schedule.GetParameters().GetMap().at("SessionEventData")), SESSION);
            ++count;
        }
        return count;
    }
};

TEST_F(SurveyCompletionTest, TheRoadOfOneCheck) {
    struct Case {
        const char* what;
        bool withSession;
        std::optional<SurveyInfo> survey;
        std::optional<std::string> storedType;
        std::vector<Reply> replies;
        bool delivered;
        const char* logged;
        const char* level;
        bool retried;
        std::optional<std::string> shown;  // the "Url" sent to the session
    };
    const SurveyInfo all = Flags(true, true, true);
    const std::vector<Case> cases{
        {"no session",
         false,
         all,
         "Workstation",
         {},
         true,
         "User Session ID is not given on parameters",
         "ERR",
         false,
         std::nullopt},
        {"no survey section",
         true,
         std::nullopt,
         "Workstation",
         {},
         true,
         "Survey is not enabled on profile",
         "INF",
         false,
         std::nullopt},
        {"no stored type",
         true,
         Flags(false, false, false),
         std::nullopt,
         {},
         true,
         "Operation System Type is not ready. .Re scheduling Survey completion",
         "INF",
         true,
         std::nullopt},
        {"type in lower case",
         true,
         all,
         "laptop",
         {},
         true,
         "Operation System Type is not ready. .Re scheduling Survey completion",
         "INF",
         true,
         std::nullopt},
        {"kind not enabled",
         true,
         Flags(false, true, true),
         "Laptop",
         {},
         true,
         "Survey completion will not be displayed. OS type is not enabled.",
         "INF",
         false,
         std::nullopt},
        {"filled out",
         true,
         all,
         "Laptop",
         {Answer("{}")},
         true,
         "Survey has been filled out",
         "INF",
         false,
         std::nullopt},
        {"not due",
         true,
         Flags(false, false, true),
         "Workstation",
         {Answer(R"({"showAdditionalFieldsSurvey": false, "pageUrl": "https://survey.example/p"})")},
         true,
         "Survey has been filled out",
         "INF",
         false,
         std::nullopt},
        {"flag not a truth value",
         true,
         all,
         "Server",
         {Answer(R"({"showAdditionalFieldsSurvey": "yes"})")},
         true,
         "Survey has been filled out",
         "INF",
         false,
         std::nullopt},
        {"a JSON array",
         true,
         all,
         "Server",
         {Answer("[true, 1]")},
         true,
         "Survey has been filled out",
         "INF",
         false,
         std::nullopt},
        {"refused",
         true,
         all,
         "Server",
         {Answer("busy", 5)},
         true,
         "Unable to get Survey info with Request. Result: 5 message: busy",
         "WRN",
         true,
         std::nullopt},
        {"no result",
         true,
         all,
         "Server",
         {Answer("", 4294967295u)},
         true,
         "Unable to get Survey info with Request. Result: 4294967295 message: ",
         "WRN",
         true,
         std::nullopt},
        {"empty message",
         true,
         all,
         "Server",
         {Answer("")},
         true,
         "Unable to convert response to Json. Message: .",
         "WRN",
         true,
         std::nullopt},
        {"not JSON",
         true,
         all,
         "Server",
         {Answer("<html>")},
         true,
         "Unable to convert response to Json. Message: <html>",
         "WRN",
         true,
         std::nullopt},
        {"no answer at all",
         true,
         all,
         "Server",
         {},
         true,
         "Unable to convert response to Json",
         "WRN",
         true,
         std::nullopt},
        {"due",
         true,
         all,
         "Workstation",
         {Answer(Due(PAGE))},
         true,
         "Sending IPC action to display Survey Dialog with URL: https://survey.example/p",
         "INF",
         false,
         PAGE},
        {"due without a page",
         true,
         all,
         "Workstation",
         {Answer(R"({"showAdditionalFieldsSurvey": true})")},
         true,
         "Sending IPC action to display Survey Dialog with URL: ",
         "INF",
         false,
         ""},
        {"undelivered",
         true,
         all,
         "Workstation",
         {Answer(Due(PAGE))},
         false,
         "Unable to send IPC message. .Re scheduling Survey completion",
         "INF",
         true,
         PAGE},
        {"a local program",
         true,
         all,
         "Workstation",
         {Answer(Due("file:///Applications/X.app"))},
         true,
         "Survey page address refused",
         "ERR",
         false,
         std::nullopt},
        {"a script",
         true,
         all,
         "Workstation",
         {Answer(Due("javascript:alert(1)"))},
         true,
         "Survey page address refused",
         "ERR",
         false,
         std::nullopt},
        {"a custom scheme",
         true,
         all,
         "Workstation",
         {Answer(Due("korvel-helper://run"))},
         true,
         "Survey page address refused",
         "ERR",
         false,
         std::nullopt},
        {"no host",
         true,
         all,
         "Workstation",
         {Answer(Due("https:///p"))},
         true,
         "Survey page address refused",
         "ERR",
         false,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        communication = std::make_shared<Korvel::Testing::FakeCommunicationSystem>();
        communication->Script(c.replies);
        communication->SetIpcDelivered(c.delivered);
        Profile(c.survey);
        StoreType(c.storedType);
        std::filesystem::remove(root.LogFile());
        Run(1069, c.withSession ? Session() : ActionParameters());
        const auto lines = Lines(c.logged);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, c.level);
        EXPECT_EQ(Retries(), c.retried ? 1u : 0u);
        const auto sent = communication->IpcSent();
        if (c.shown) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].first, IPCMessage(0, 32025, "Url", *c.shown));
            EXPECT_EQ(sent[0].second, SESSION);
        } else {
            EXPECT_TRUE(sent.empty());
        }
        const auto asked = communication->Sent();
        EXPECT_EQ(asked.size(), c.replies.empty() && !std::string(c.what).starts_with("no answer") ? 0u : 1u);
        for (const auto& request : asked) {
            EXPECT_EQ(request.actionCode, 1003u);
            EXPECT_EQ(request.applicationCode, 1u);
            EXPECT_EQ(request.message, wxString());
            EXPECT_EQ(request.guid, std::optional<std::string>("guid-1"));
        }
    }
}

TEST_F(SurveyCompletionTest, EachKindOfFailureIsRetriedTenTimesUntilADeliveryResetsTheCounters) {
    Profile(Flags(true, true, true));
    StoreType("Server");
    for (int run = 0; run < 11; ++run) Run(1069, Session());  // no answer from the server
    EXPECT_EQ(Retries(), 10u);
    const auto gaveUp = Lines("Communication error. Max attempts reached");
    ASSERT_EQ(gaveUp.size(), 1u);
    EXPECT_EQ(gaveUp[0].level, "ERR");

    // The other kinds still have their own ten.
    StoreType(std::nullopt);
    for (int run = 0; run < 11; ++run) Run(1069, Session());
    EXPECT_EQ(Retries(), 20u);
    EXPECT_EQ(Lines("Operation System Type is not ready. Max attempts reached").size(), 1u);
    StoreType("Server");
    communication->SetIpcDelivered(false);
    communication->Script({Answer(Due(PAGE))});
    Run(1069, Session());
    EXPECT_EQ(Retries(), 21u);

    // A delivered page resets every counter: each kind is retried again.
    communication->SetIpcDelivered(true);
    communication->Script({Answer(Due(PAGE)), Answer("", 5)});
    Run(1069, Session());
    Run(1069, Session());
    EXPECT_EQ(Retries(), 22u);
    StoreType(std::nullopt);
    Run(1069, Session());
    EXPECT_EQ(Retries(), 23u);
    EXPECT_EQ(Lines("Communication error. Max attempts reached").size(), 1u);
    EXPECT_EQ(Lines("Operation System Type is not ready. Max attempts reached").size(), 1u);
}

TEST_F(SurveyCompletionTest, ConcurrentChecksCountEveryRetryOnce) {
    Profile(Flags(true, true, true));
    StoreType(std::nullopt);
    std::vector<std::thread> checks;
    for (int thread = 0; thread < 4; ++thread)
        checks.emplace_back([this] {
            for (int run = 0; run < 5; ++run) Run(1069, Session());
        });
    for (auto& check : checks) check.join();
    EXPECT_EQ(AddedFor(1069).size(), 10u);
    EXPECT_EQ(Lines("Operation System Type is not ready. Max attempts reached").size(), 10u);
}

TEST_F(SurveyCompletionTest, ASessionOfAnotherTypeLeavesTheActionAtTheMessage) {
    Profile(Flags(true, true, true));
    StoreType("Workstation");
    communication->Script({Answer(Due(PAGE))});
    ActionParameters parameters;
    parameters.Set<std::int32_t>("SessionEventData", 7);
    EXPECT_THROW(Run(1069, parameters), boost::bad_get);
    EXPECT_TRUE(communication->IpcSent().empty());
}

TEST_F(SurveyCompletionTest, TheCheckIsRegisteredInBothProcesses) {
    for (const auto mode : {SERVICE_MODE, USER_MODE}) {
        Profile(std::nullopt, mode);
        Run(1069, Session());
    }
    EXPECT_EQ(Lines("Survey is not enabled on profile").size(), 2u);
}

TEST(SurveyPageAddress, OnlyWebPagesThatFitOneIpcValueAreRelayed) {
    const std::string host = "https://survey.example/";
    struct Case {
        std::string url;
        bool relayed;
    };
    const Case cases[] = {
        {"", true},
        {"https://survey.example/p", true},
        {"http://127.0.0.1:8080/s?id=1#top", true},
        {"HTTPS://Survey.Example/p", true},
        {host + std::string(65279 - host.size(), 'a'), true},
        {host + std::string(65280 - host.size(), 'a'), false},
        {"file:///Applications/X.app", false},
        {"javascript:alert(1)", false},
        {"vnc://host", false},
        {"https:/one-slash", false},
        {"https://", false},
        {"https://?q", false},
        {" https://survey.example/p", false},
        {"https://survey.example/p\nfile:///x", false},
        {"https://survey.example/a b", false},
        {"survey.example/p", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SurveyCompletionActions::IsRelayablePageUrl(c.url), c.relayed) << c.url.substr(0, 60);
}

}  // namespace
