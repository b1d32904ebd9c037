#include "Base/Common/Communication/TimedMutexInfo.h"
#include "CORE/Actions/Service/ServiceActions.h"
#include "Tests/CoreActions/CoreActionsTesting.h"
#include "Tests/Support/DataBaseTestSupport.h"
#include "Tests/Support/FakeCommunicationLoader.h"
#include "Tests/Support/ManagementServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <regex>
#include <thread>

namespace checks_test {

using namespace Korvel::Testing;
using namespace Korvel::Common;
using namespace std::chrono_literals;
using Korvel::CORE::ServiceActions;
using Json = nlohmann::json;
using testing::_;
using testing::NiceMock;

/// Polls (real time, a bound for a broken test only) until `done` holds.
template <typename Condition>
bool Eventually(Condition done) {
    for (int i = 0; i < 2000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

/// The service actions over the real action system, with the node settings from a fake loader,
/// the remote-support module (product 30) behind the real module gate recording the actions it
/// runs, and the management-server stand-in for the enrollment and node test requests.
class ServiceChecksTest : public CoreActionsFixture {
protected:
    void SetUp() override {
        LogAtLevel(7);
        // The process's pacing lock may hold a next start on another test's clock.
        auto pacing = TimedMutexInfoStorage::GetHttpMutex();
        std::lock_guard lock(pacing->mutex);
        pacing->nextAllowedStart = root.clock->SteadyNow();
    }

    /// Builds the core module with the service actions alone; with `helvio`, the remote-support
    /// module is valid.
    void BuildService(bool helvio = true) {
        Build([this](std::weak_ptr<ModuleDependencies> dependencies, Korvel::CORE::Module::ActionMap& map,
                     std::shared_ptr<Korvel::CORE::ICoreCommunicationSystem> facade,
                     const Korvel::CORE::Module::ActionMapper& mapper,
                     std::weak_ptr<Korvel::CORE::IConfigurationManager> manager) {
            auto group = std::make_unique<ServiceActions>(dependencies, facade, map, mapper, manager);
            service = group.get();
            std::vector<std::unique_ptr<Korvel::CORE::CoreActionsBase>> groups;
            groups.push_back(std::move(group));
            return groups;
        });
        service->SetCommunicationLoader(loader);
        auto shelf = std::make_unique<PluginShelf>();
        auto module = std::make_shared<NiceMock<MockModule>>();
        ON_CALL(*module, GetProductCode()).WillByDefault(testing::Return(HELVIO));
        ON_CALL(*module, GetAction(_, _)).WillByDefault([log = helvioRuns](unsigned code, const ActionParameters& p) {
            ModuleAction action(p);
            action.SetActionCode(code);
            action.SetFunction([log, code] {
                log->Add(code);
                return ActionResponse();
            });
            return action;
        });
        shelf->Add(HELVIO, module);
        UseValidator(std::move(shelf), helvio ? std::vector<ProductCodes>{HELVIO} : std::vector<ProductCodes>{});
    }

    /// A stand-in whose routes are `routes` (the node test endpoint answers alive unless replaced).
    std::unique_ptr<ManagementServer> Node(const Json& routes, const std::string& name = "node") {
        Json scenario{{"routes", {{"GET /CommunicationNodeV2/Test", {{"text", "true"}}}}}};
        for (const auto& [key, answer] : routes.items()) scenario["routes"][key] = answer;
        ManagementServer::Options options;
        options.folder = root.Root() / name;
        options.scenario = scenario;
        return std::make_unique<ManagementServer>(options);
    }

    /// The loader's node list and current node URL.
    void UseNodes(const std::string& current, const std::vector<std::string>& list) {
        CommunicationsInfo info;
        for (const auto& url : list) info.serverAddress.push(url);
        info.serverAddressInUse = current;
        loader->Set(info);
    }

    /// The facade calls made since `from` calls had been recorded.
    std::vector<std::string> CallsSince(std::size_t from) const {
        const auto calls = communication->CoreCalls();
        return {calls.begin() + static_cast<std::ptrdiff_t>(std::min(from, calls.size())), calls.end()};
    }

    /// "next execution in seconds from now, retry minutes" of each stored 521 schedule.
    std::vector<std::string> StoredRetries() {
        const auto now = NowSeconds();
        // The action system may be writing: wait for its lock, and leave out the pragma's own row.
        auto text = Sql(
            "pragma busy_timeout = 10000; select s.next_execution || ' ' || p.string_value from "
            "ACTION_SYSTEM_SCHEDULES s join "
            "ACTION_SYSTEM_SCHEDULES_PARAMETERS p on p.schedule_fk = s.id where s.action_code = 521 and p.name = '" +
            std::string(ServiceActions::PARAMETER_MESSAGING_RETRY_TIME) + "' order by s.id");
        text.erase(0, text.find('\n') == std::string::npos ? text.size() : text.find('\n') + 1);
        std::vector<std::string> rows;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            const auto blank = line.find(' ');
            rows.push_back(std::to_string(std::stoll(line.substr(0, blank)) - now) + " " + line.substr(blank + 1));
        }
        return rows;
    }

    static std::size_t RequestsTo(const ManagementServer& node, const std::string& suffix) {
        std::size_t count = 0;
        for (const auto& request : node.Requests()) {
            const auto target = request.at("target").get<std::string>();
            if (target.size() >= suffix.size() &&
                target.compare(target.size() - suffix.size(), suffix.size(), suffix) == 0)
                ++count;
        }
        return count;
    }

    /// Log lines holding `needle` (a plain search: the trace levels make the log long).
    std::size_t Seen(const std::string& needle) const {
        std::size_t count = 0;
        for (const auto& line : ReadLogLines(root.LogFile())) count += line.find(needle) != std::string::npos ? 1 : 0;
        return count;
    }
    /// "LEVEL message" without the source detail and padding of the trace levels.
    static std::string Message(const LogLine& line) {
        static const std::regex detail(R"( in \S+@\d+ *$| +$)");
        return line.level + " " + std::regex_replace(line.message, detail, "");
    }
    std::vector<std::string> LogMessages(const std::string& needle) const {
        std::vector<std::string> messages;
        for (const auto& line : FindLogLines(root.LogFile(), needle)) messages.push_back(Message(line));
        return messages;
    }

    ServiceActions* service = nullptr;
    std::shared_ptr<FakeCommunicationLoader> loader = std::make_shared<FakeCommunicationLoader>();
    std::shared_ptr<RunLog> helvioRuns = std::make_shared<RunLog>();
};

constexpr const char* ENROLLMENT = "POST /api/device/enrollment";
constexpr const char* CONNECTION_STRING = "HostName=hub.test;DeviceId=d1;SharedAccessKey=U2VjcmV0S2V5";

/// One run of the messaging check against a scripted enrollment answer.
struct EnrollmentCase {
    const char* name;
    std::optional<Json> answer;  // none: the node URL is a conserver one
    std::vector<std::string> calls;
    std::vector<unsigned> helvio;
    bool retried;
    std::vector<std::string> lines;  // each logged once in this case
};

const std::vector<std::string> FALLBACK{"StartWebSocket", "DisconnectMessagingClients"};
const std::vector<std::string> ERROR_FALLBACK{"StartWebSocket", "DisconnectMessagingClients", "StartWebSocket"};

class EnrollmentChecksTest : public ServiceChecksTest {
protected:
    /// Runs 521 once per case, the stand-in answering each enrollment with the case's answer.
    void RunCases(const std::vector<EnrollmentCase>& cases) {
        Json answers = Json::array();
        for (const auto& c : cases)
            if (c.answer) answers.push_back(*c.answer);
        node = Node({{ENROLLMENT, answers}});
        BuildService();
        std::vector<unsigned> helvio;
        std::size_t requests = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string url = c.answer ? node->Url("/Dexnode") : node->Url("/Node/ConServer");
            UseNodes(url, {url});
            const auto calls = communication->CoreCalls().size();
            const auto retries = StoredRetries().size();
            std::vector<std::size_t> before;
            for (const auto& line : c.lines) before.push_back(Seen(line));

            EXPECT_FALSE(Run(ServiceActions::CHECK_REMOTE_MESSAGING).GetMessage());

            if (c.answer) ++requests;
            EXPECT_EQ(node->Requests().size(), requests);
            EXPECT_EQ(CallsSince(calls), c.calls);
            helvio.insert(helvio.end(), c.helvio.begin(), c.helvio.end());
            ASSERT_TRUE(helvioRuns->WaitFor(helvio.size()));
            const auto stored = StoredRetries();
            ASSERT_EQ(stored.size(), retries + (c.retried ? 1 : 0));
            if (c.retried) {
                EXPECT_EQ(stored.back(), "600 10");
            }
            for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(Seen(c.lines[i]), before[i] + 1) << c.lines[i];
        }
        EXPECT_EQ(helvioRuns->Codes(), helvio);
    }

    std::unique_ptr<ManagementServer> node;
};

TEST_F(EnrollmentChecksTest, AnAnswerChoosesThePushChannelOrTheHubWithoutRetry) {
    const std::string azure = Json{{"connectionString", CONNECTION_STRING}}.dump();
    RunCases({
        {"type 1: MQTT in messaging mode",
         Json{
             {"text",
              R"({"type":1,"metaData":"{\"broker\":\"127.0.0.1\",\"port\":1883,\"topic\":\"metaData\",\"messaging\":true}"})"}},
         {"MqttManager(127.0.0.1:1883,messaging 1)", "StopAzureIotClient", "StopServiceWebClient(1)"},
         {30061},
         false,
         {"Mqtt Information found ", "About to stop webclient service",
          "About to schedule kontrel messaging configuration"}},
        {"type 0: IoT Hub",
         Json{{"text", Json{{"type", 0}, {"metaData", azure}}.dump()}},
         {"CreateAzureIotClient", "StopMqttClient", "StopServiceWebClient(1)"},
         {30061},
         false,
         {"AZURE IOT Information found ", "AZURE IOT Information: "}},
        {"400 {}: not configured",
         Json{{"status", 400}, {"text", "{}"}},
         FALLBACK,
         {30062},
         false,
         {"[WEBSOCKET] Messaging not configured on server, starting WebSocket client"}},
        {"409 not found: not configured",
         Json{{"status", 409}, {"text", "DeviceMessageConfiguration_NotFound"}},
         FALLBACK,
         {30062},
         false,
         {"[WEBSOCKET] Messaging not configured on server"}},
        {"404: not configured",
         Json{{"status", 404}, {"text", "no device"}},
         FALLBACK,
         {30062},
         false,
         {"No device found in the system."}},
        {"type 2",
         Json{{"text", R"({"type":2,"metaData":"x"})"}},
         FALLBACK,
         {30061},
         false,
         {R"(Invalid type from RemoteMessaging: {"type":2,"metaData":"x"})"}},
        {"type 1 without metaData",
         Json{{"text", R"({"type":1})"}},
         FALLBACK,
         {30061},
         false,
         {R"(Invalid type from RemoteMessaging: {"type":1})"}},
        {"a conserver node",
         std::nullopt,
         FALLBACK,
         {30061},
         false,
         {"[WEBSOCKET] Enrollment API not available on conserver, falling back to WebSocket"}},
    });
    // The enrollment asks under the node URL in lower case, for the agent's GUID, as the core.
    const auto first = Json::parse(node->Requests().front().at("body").get<std::string>());
    EXPECT_EQ(node->Requests().front().at("target"), "/dexnode/api/device/enrollment");
    EXPECT_EQ(first.at("guid"), "GUID-1");
    EXPECT_EQ(first.at("sufix"), "Dexmon");
    // What the channels got, and the connection string never in the clear in the log.
    ASSERT_EQ(communication->MqttDescriptions().size(), 1u);
    EXPECT_EQ(communication->MqttDescriptions()[0].topic, "metaData");
    EXPECT_EQ(communication->RemoteMessagingTexts(), std::vector<std::string>{azure});
    std::size_t masked = 0;
    for (const auto& line : ReadLogLines(root.LogFile())) {
        EXPECT_EQ(line.find("U2VjcmV0S2V5"), std::string::npos) << line;
        if (line.find("DeviceId=d1;SharedAccessKey=****") != std::string::npos) ++masked;
    }
    EXPECT_EQ(masked, 1u);
}

TEST_F(EnrollmentChecksTest, NoAnswerOrABadOneGivesTheHubAndARetry) {
    RunCases({
        {"no answer",
         Json{{"close", true}},
         ERROR_FALLBACK,
         {},
         true,
         {"About to start websocket remote administration due to error on messaging configuration",
          "About to retry messaging configuration in 10 minutes"}},
        {"400 with an empty body",
         Json{{"status", 400}, {"text", ""}},
         {"StartWebSocket"},
         {},
         true,
         {"Error parsing JSON: ", "The body is empty..", "About to retry messaging configuration in 10 minutes"}},
        {"200 with an empty body",
         Json{{"status", 200}, {"text", ""}},
         {"StartWebSocket"},
         {},
         true,
         {"The body is empty.."}},
        {"500", Json{{"status", 500}, {"text", "busy"}}, {"StartWebSocket"}, {}, true, {"Response from node: "}},
        {"a body that is not JSON",
         Json{{"text", "not json"}},
         ERROR_FALLBACK,
         {},
         true,
         {"An error occurred while checking the API. The WebSocket client will be started. Error: "}},
        {"type 1 with metaData that is not JSON",
         Json{{"text", R"({"type":1,"metaData":"broker=127.0.0.1"})"}},
         ERROR_FALLBACK,
         {},
         true,
         {"An error occurred while checking the API. The WebSocket client will be started. Error: "}},
    });
}

TEST_F(ServiceChecksTest, WithoutAValidRemoteSupportModuleTheChoiceStillHappensAndTheMissingModuleIsLogged) {
    const auto node =
        Node({{ENROLLMENT,
               Json::array({Json{{"status", 404}, {"text", ""}}, Json{{"text", R"({"type":2,"metaData":"x"})"}}})}});
    BuildService(false);
    UseNodes(node->Url("/dexnode"), {node->Url("/dexnode")});
    Run(ServiceActions::CHECK_REMOTE_MESSAGING);
    Run(ServiceActions::CHECK_REMOTE_MESSAGING);
    UseNodes(node->Url("/conserver"), {node->Url("/conserver")});
    Run(ServiceActions::CHECK_REMOTE_MESSAGING);
    EXPECT_EQ(LogMessages("Helvio module is not valid."),
              (std::vector<std::string>{"WRN Helvio module is not valid. Unable to clear Kontrel settings",
                                        "WRN Helvio module is not valid. Unable to schedule kontrel messaging",
                                        "WRN Helvio module is not valid. Unable to schedule kontrel messaging"}));
    EXPECT_EQ(CallsSince(0),
              (std::vector<std::string>{"StartWebSocket", "DisconnectMessagingClients", "StartWebSocket",
                                        "DisconnectMessagingClients", "StartWebSocket", "DisconnectMessagingClients"}));
    EXPECT_TRUE(helvioRuns->Codes().empty());
}

TEST_F(ServiceChecksTest, WithoutAnAnswerTheCheckIsRetriedAfterTenTwentyThirtyAndFortyMinutesThenLeftToThePlan) {
    const auto node = Node({{ENROLLMENT, Json{{"close", true}}}});
    BuildService();
    UseNodes(node->Url("/dexnode"), {node->Url("/dexnode")});
    Run(ServiceActions::CHECK_REMOTE_MESSAGING);
    for (int minutes = 10; minutes <= 40; minutes += 10) {
        SCOPED_TRACE(minutes);
        // One stored one-shot schedule, due after the wait, carrying the wait.
        const std::vector<std::string> expected{std::to_string(minutes * 60) + " " + std::to_string(minutes)};
        ASSERT_TRUE(Eventually([&] { return StoredRetries() == expected; })) << testing::PrintToString(StoredRetries());
        root.clock->Advance(std::chrono::minutes(minutes) - 1s);
        EXPECT_EQ(RequestsTo(*node, "/api/device/enrollment"), static_cast<std::size_t>(minutes / 10));
        root.clock->Advance(1s);
        const std::string next = minutes < 40
                                     ? "About to retry messaging configuration in " + std::to_string(minutes + 10)
                                     : "It is not possible to get information about remoteMessaging";
        ASSERT_TRUE(Eventually([&] { return Seen(next) == 1; })) << next;
        EXPECT_EQ(RequestsTo(*node, "/api/device/enrollment"), static_cast<std::size_t>(minutes / 10 + 1));
    }
    ASSERT_TRUE(Eventually([&] { return StoredRetries().empty(); }));
    EXPECT_EQ(LogMessages("It is not possible to get information about remoteMessaging"),
              std::vector<std::string>{
                  "WRN It is not possible to get information about remoteMessaging, the next try will be scheduled"});
    EXPECT_EQ(Seen("About to start websocket remote administration due to error on messaging configuration"), 5u);
    // A stored value from outside that is out of range neither overflows nor makes a negative wait.
    struct Case {
        std::int32_t stored;
        std::vector<std::string> retries;
    } const cases[] = {{INT32_MAX, {}}, {-1000, {"600 10"}}, {30, {"2400 40"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const auto before = StoredRetries().size();
        ActionParameters parameters;
        parameters.Set<std::int32_t>(ServiceActions::PARAMETER_MESSAGING_RETRY_TIME, c.stored);
        Run(ServiceActions::CHECK_REMOTE_MESSAGING, parameters);
        auto stored = StoredRetries();
        stored.erase(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(std::min(before, stored.size())));
        EXPECT_EQ(stored, c.retries);
    }
}

TEST_F(ServiceChecksTest, ASecondCheckWhileOneRunsEndsAtOnce) {
    const auto node = Node({{ENROLLMENT, Json{{"delay", 0.5}, {"status", 404}, {"text", ""}}}});
    BuildService();
    UseNodes(node->Url("/dexnode"), {node->Url("/dexnode")});
    auto running = std::async(std::launch::async, [this] { Run(ServiceActions::CHECK_REMOTE_MESSAGING); });
    ASSERT_TRUE(Eventually([&] { return node->Requests().size() == 1; }));
    Run(ServiceActions::CHECK_REMOTE_MESSAGING);
    EXPECT_EQ(LogMessages("CheckRemoteMessagingSite in progress"),
              std::vector<std::string>{"INF CheckRemoteMessagingSite in progress"});
    running.get();
    EXPECT_EQ(node->Requests().size(), 1u);
    EXPECT_EQ(Seen("[WEBSOCKET] Messaging not configured on server"), 1u);
}

TEST_F(ServiceChecksTest, TheConserverCheckMovesFromARepserverToTheFirstLiveConserver) {
    const auto live = Node({});
    std::string dead;
    {
        const auto stopped = Node({}, "stopped");
        dead = stopped->Url("/conserver");
    }
    const std::string repserver = live->Url("/RepServer");
    const std::string conserver = live->Url("/conserver");
    const std::string notMoved = " the site is a conserver or there are not more nodes in the list: ";
    struct Case {
        const char* name;
        std::string current;
        std::vector<std::string> list;
        std::vector<std::string> lines;  // in this order
        std::optional<std::string> movedTo;
        std::size_t tests;  // requests the live node gets
    } const cases[] = {
        {"dead then live conserver",
         repserver,
         {repserver, dead, conserver},
         {"DBG site is not alive: " + dead, "INF Reconfiguring communication node to conserver: " + conserver},
         conserver,
         1},
        {"no live conserver", repserver, {repserver, dead}, {"DBG site is not alive: " + dead}, std::nullopt, 0},
        {"a single node",
         repserver,
         {repserver},
         {"INF " + notMoved + "http://127.0.0.1:" + std::to_string(live->Port()) + "/repserver"},
         std::nullopt,
         0},
        {"already on a conserver", conserver, {repserver, conserver}, {"INF " + notMoved + conserver}, std::nullopt, 0},
    };
    BuildService();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseNodes(c.current, c.list);
        const auto sets = communication->SettingsSet().size();
        const auto tests = RequestsTo(*live, "/CommunicationNodeV2/Test");
        const auto logged = ReadLogLines(root.LogFile()).size();
        Run(ServiceActions::CHECK_CONSERVER_SITE);
        std::vector<std::string> lines;
        const auto all = ReadLogLines(root.LogFile());
        for (auto line = all.begin() + static_cast<std::ptrdiff_t>(logged); line != all.end(); ++line) {
            const auto parsed = ParseLogLine(*line);
            if (parsed &&
                (parsed->message.find("site is not alive: ") == 0 ||
                 parsed->message.find("Reconfiguring communication node") == 0 || parsed->message.find(notMoved) == 0))
                lines.push_back(Message(*parsed));
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(RequestsTo(*live, "/CommunicationNodeV2/Test") - tests, c.tests);
        const auto set = communication->SettingsSet();
        ASSERT_EQ(set.size(), sets + (c.movedTo ? 1 : 0));
        if (c.movedTo) {
            EXPECT_EQ(set.back().serverAddressInUse, *c.movedTo);
            const auto& nodes = set.back().serverAddress.Values();
            EXPECT_EQ(std::vector<std::string>(nodes.begin(), nodes.end()), c.list);
        }
    }
    EXPECT_EQ(RequestsTo(*live, "/RepServer/CommunicationNodeV2/Test"), 0u);
}

TEST_F(ServiceChecksTest, TheRoutingCheckHandsTheLoadersCurrentNodeToTheFacade) {
    BuildService();
    loader->serverData["https://127.0.0.1:9/configured"] = {"https://127.0.0.1:9/routed/conserver", "acme"};
    UseNodes("https://127.0.0.1:9/configured", {"https://127.0.0.1:9/configured"});
    Run(ServiceActions::CHECK_ROUTING_URL);
    const auto set = communication->SettingsSet();
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].serverAddressInUse, "https://127.0.0.1:9/routed/conserver");
    EXPECT_EQ(set[0].tenantAlias, "acme");
}

TEST_F(ServiceChecksTest, TheHubStaysNextToAConnectedPushChannelUntilTheDeadlineTheStartSet) {
    BuildService();
    struct Step {
        const char* name;
        unsigned code;
        bool connected;
        std::chrono::seconds advance;  // before the step
        std::vector<std::string> calls;
    } const steps[] = {
        {"not connected", ServiceActions::DISCONNECT_WEBSOCKET, false, 0s, {}},
        {"connected, no deadline yet", ServiceActions::DISCONNECT_WEBSOCKET, true, 0s, {"StopServiceWebClient(1)"}},
        {"the hub started", ServiceActions::START_WEBSOCKET, true, 0s, {"StartWebSocket"}},
        {"5 minutes later", ServiceActions::DISCONNECT_WEBSOCKET, true, 5min, {}},
        {"a second before the deadline", ServiceActions::DISCONNECT_WEBSOCKET, true, 15min - 1s, {}},
        {"at the deadline, not connected", ServiceActions::DISCONNECT_WEBSOCKET, false, 1s, {}},
        {"at the deadline", ServiceActions::DISCONNECT_WEBSOCKET, true, 0s, {"StopServiceWebClient(1)"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        root.clock->Advance(step.advance);
        communication->SetConnectedToMessaging(step.connected);
        const auto calls = communication->CoreCalls().size();
        ActionParameters parameters;
        parameters.Set<std::uint32_t>(COMMON_PARAMETER_REQUEST_ID, 42);
        Run(step.code, parameters);
        EXPECT_EQ(CallsSince(calls), step.calls);
    }
    // The start reports the task in progress, once.
    const auto queued = communication->Queued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_THAT(queued[0].message.utf8_string(), testing::HasSubstr(R"("id":"42","status":"7")"));
}

TEST_F(ServiceChecksTest, ANewGuidChoosesThePushChannelAgainOrStopsMqtt) {
    const auto node =
        Node({{ENROLLMENT, Json{{"text", R"({"type":1,"metaData":"{\"broker\":\"127.0.0.1\",\"port\":1883}"})"}}}});
    struct Case {
        const char* name;
        bool broadcast;  // through 32010 instead of 32031
        bool connected;
        std::size_t enrollments;
        std::vector<std::string> calls;
    } const cases[] = {
        {"connected",
         false,
         true,
         1,
         {"MqttManager(127.0.0.1:1883,messaging 0)", "StopAzureIotClient", "StopServiceWebClient(1)"}},
        {"not connected", false, false, 0, {"StopMqttClient"}},
        {"connected, by broadcast",
         true,
         true,
         1,
         {"MqttManager(127.0.0.1:1883,messaging 0)", "StopAzureIotClient", "StopServiceWebClient(1)"}},
        {"not connected, by broadcast", true, false, 0, {"StopMqttClient"}},
    };
    BuildService();
    UseNodes(node->Url("/dexnode"), {node->Url("/dexnode")});
    std::size_t enrollments = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        communication->SetConnectedToMessaging(c.connected);
        const auto calls = communication->CoreCalls().size();
        const auto rescheduled = Seen("Rescheduling messaging configuration");
        ActionParameters parameters;
        if (c.broadcast)
            parameters.Set<std::uint32_t>(ServiceActions::PARAMETER_BROADCAST_ACTION_CODE,
                                          ServiceActions::GUID_CHANGED);
        Run(c.broadcast ? ServiceActions::BROADCAST : ServiceActions::GUID_CHANGED, parameters);
        enrollments += c.enrollments;
        ASSERT_TRUE(Eventually([&] { return CallsSince(calls).size() >= c.calls.size(); }));
        EXPECT_EQ(CallsSince(calls), c.calls);
        EXPECT_EQ(node->Requests().size(), enrollments);
        EXPECT_EQ(Seen("Rescheduling messaging configuration"), rescheduled + (c.connected ? 1 : 0));
    }
    EXPECT_EQ(Seen("Guid change detected"), 4u);
}

}  // namespace checks_test
