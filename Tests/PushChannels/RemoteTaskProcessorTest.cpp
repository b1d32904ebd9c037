#include "CORE/CommunicationSystem/Client/RemoteTaskProcessor.h"

#include "Base/Common/Security/Base64.h"
#include "Base/Common/Util/Logger.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

#include <boost/property_tree/json_parser.hpp>

#include <sstream>
#include <string>
#include <vector>

using namespace Korvel::CORE;
using namespace Korvel::Common;
using namespace Korvel::Testing;

namespace {

/// One call of either callback, as the processor made it.
struct RecordedCall {
    std::string kind;  // "notify" or "installer"
    ActionParameters parameters;
    TaskRequest::TaskScheduleType schedule;
    ProductCodes product = NONE_PRODUCT;
    std::uint32_t actionCode = 0;
    AgentInstallerCodes installerCode = AGENT_INSTALLER_UPDATE_NOW;
};

class TaskProcessorHarness {
public:
    RemoteTaskProcessor processor{
        [this](ActionParameters parameters, TaskRequest::TaskScheduleType schedule, ProductCodes product,
               std::uint32_t action) {
            calls.push_back({"notify", std::move(parameters), schedule, product, action, AGENT_INSTALLER_UPDATE_NOW});
        },
        [this](ActionParameters parameters, AgentInstallerCodes code) {
            RecordedCall call;
            call.kind = "installer";
            call.parameters = std::move(parameters);
            call.installerCode = code;
            calls.push_back(std::move(call));
        }};
    std::vector<RecordedCall> calls;
};

const std::string SAMPLE_TASK =
    R"({"type":32027,"value":0,"status":0,"id":42,"timestamp":1700000000123,"creationDate":1700000000000,)"
    R"("data":{"actionCode":504,"applicationCode":0,"taskName":"Register now","parameters":{"ProfileId":"Nw=="},)"
    R"("schedule":{"delay":30}}})";

// `depth` arrays, one inside the other.
std::string Nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class RemoteTaskProcessorTest : public testing::Test {
protected:
    void SetUp() override {
        Logger::GetInstance()->SetLogNameAndLevel();
        Logger::GetInstance()->SetLogLevel(std::string("5"));
    }

    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto& line : ReadLogLines(root.LogFile()))
            if (const auto parsed = ParseLogLine(line)) out.push_back(parsed->level + " " + parsed->message);
        return out;
    }
    bool Logged(const std::string& needle) const { return !FindLogLines(root.LogFile(), needle).empty(); }

    TestRoot root;
    TaskProcessorHarness harness;
};

TEST_F(RemoteTaskProcessorTest, SampleTaskBecomesOneNotifyCall) {
    harness.processor.ProcessPublish(SAMPLE_TASK);
    ASSERT_EQ(harness.calls.size(), 1u);
    RecordedCall& call = harness.calls[0];
    EXPECT_EQ(call.kind, "notify");
    EXPECT_EQ(call.parameters.Get<wxString>("ProfileId"), wxString(L"7"));
    EXPECT_EQ(call.parameters.Get<std::uint32_t>(COMMON_PARAMETER_REQUEST_ID), 42u);
    EXPECT_EQ(call.parameters.Get<std::uint32_t>(COMMON_PARAMETER_PRODUCT_CODE), 0u);
    EXPECT_EQ(call.parameters.Get<std::string>(COMMON_PARAMETER_TASK_NAME), "Register now");
    EXPECT_EQ(call.parameters.Get<ActionTimePoint>(COMMON_PARAMETER_TASK_TIME_STAMP).time_since_epoch(),
              std::chrono::seconds(1700000000));
    EXPECT_EQ(call.parameters.Get<ActionTimePoint>(COMMON_PARAMETER_TASK_CREATION_DATE).time_since_epoch(),
              std::chrono::seconds(1700000000));
    EXPECT_EQ(call.parameters.Size(), 6u);
    EXPECT_FALSE(call.schedule.date);
    EXPECT_EQ(call.schedule.delay, std::chrono::minutes(30));
    EXPECT_EQ(call.product, AGENT);
    EXPECT_EQ(call.actionCode, 504u);
    EXPECT_TRUE(Logged("Get message type: 32027"));
    EXPECT_TRUE(Logged("Get raw message task: "));
}

/// One message text and what the processor must make of it.
struct MessageCase {
    std::string name;
    std::string message;
    std::size_t notifyCalls;
    std::size_t installerCalls;
    /// Lines (level and start of the message) that must be logged, in this order.
    std::vector<std::string> lines;
    /// Texts that must not appear in any line.
    std::vector<std::string> absent;
};

std::vector<MessageCase> MessageCases() {
    return {
        {"NoDelay", Replace(SAMPLE_TASK, R"({"delay":30})", "{}"), 0, 0, {"ERR  TaskInfo tree is not valid : "}, {}},
        {"DelayZero", Replace(SAMPLE_TASK, R"("delay":30)", R"("delay":0)"), 1, 0, {}, {}},
        {"TypeAsText",
         Replace(SAMPLE_TASK, R"("type":32027)", R"("type":"32027")"),
         1,
         0,
         {"DBG Get message type: 32027"},
         {}},
        {"Value100",
         Replace(SAMPLE_TASK, R"("value":0)", R"("value":100)"),
         0,
         0,
         {"ERR Task value is invalid (100) or task in nullptr ("},
         {}},
        {"NoData",
         R"({"type":32027,"value":0,"status":0})",
         0,
         0,
         {"ERR Task value is invalid (0) or task in nullptr ("},
         {}},
        {"Installer0", R"({"type":32030,"value":0,"status":0})", 0, 1, {"DBG Get message type: 32030"}, {}},
        {"Installer1", R"({"type":32030,"value":1,"status":0})", 0, 0, {"DBG Get message type: 32030"}, {}},
        {"TypeOutOfRange",
         Replace(SAMPLE_TASK, R"("type":32027)", R"("type":70000)"),
         0,
         0,
         {"DBG Get message type: 0", "ERR Invalid notification type"},
         {}},
        {"TypeNegative",
         Replace(SAMPLE_TASK, R"("type":32027)", R"("type":-32027)"),
         0,
         0,
         {"ERR Invalid notification type"},
         {}},
        {"TypeNotNumber",
         Replace(SAMPLE_TASK, R"("type":32027)", R"("type":"x")"),
         0,
         0,
         {"ERR Invalid notification type"},
         {}},
        {"ValueOutOfRangeReadsZero", Replace(SAMPLE_TASK, R"("value":0)", R"("value":65636)"), 1, 0, {}, {}},
        {"NotJson",
         "type=32027",
         0,
         0,
         {"ERR Unable to parse message 10 bytes ex = ", "WRN TaskInfo tree is not valid"},
         {"type=32027"}},
        {"ParameterNotBase64",
         Replace(SAMPLE_TASK, R"("Nw==")", R"("secret!")"),
         0,
         0,
         {"ERR  TaskInfo tree is not valid : task parameter ProfileId is not Base64"},
         {"secret!"}},
        {"ParameterObject",
         Replace(SAMPLE_TASK, R"("Nw==")", R"({"a":"Nw=="})"),
         0,
         0,
         {"ERR  TaskInfo tree is not valid : "},
         {}},
        {"ActionCodeMissing",
         Replace(SAMPLE_TASK, R"("actionCode":504,)", ""),
         0,
         0,
         {"ERR  TaskInfo tree is not valid : "},
         {}},
        {"ActionCodeText",
         Replace(SAMPLE_TASK, R"("actionCode":504)", R"("actionCode":"run")"),
         0,
         0,
         {"ERR  TaskInfo tree is not valid : "},
         {}},
        // Nesting: the limit is read, one level more is refused before the recursive reader runs.
        {"Nested512",
         Replace(SAMPLE_TASK, R"("status":0,)", R"("status":0,"extra":)" + Nested(511) + ","),
         1,
         0,
         {},
         {"nesting deeper"}},
        {"Nested513",
         Replace(SAMPLE_TASK, R"("status":0,)", R"("status":0,"extra":)" + Nested(512) + ","),
         0,
         0,
         {"ERR Unable to parse message 1261 bytes ex = nesting deeper than 512 levels"},
         {}},
        {"Brackets23776",
         std::string(23776, '[') + "\n",
         0,
         0,
         {"ERR Unable to parse message 23777 bytes ex = nesting deeper than 512 levels"},
         {}},
    };
}

TEST_F(RemoteTaskProcessorTest, MessageTable) {
    for (const MessageCase& c : MessageCases()) {
        SCOPED_TRACE(c.name);
        const std::size_t before = Messages().size();
        TaskProcessorHarness local;
        local.processor.ProcessPublish(c.message);
        std::size_t notify = 0, installer = 0;
        for (const auto& call : local.calls) (call.kind == "notify" ? notify : installer)++;
        EXPECT_EQ(notify, c.notifyCalls);
        EXPECT_EQ(installer, c.installerCalls);
        std::vector<std::string> messages = Messages();
        messages.erase(messages.begin(), messages.begin() + static_cast<std::ptrdiff_t>(before));
        std::size_t next = 0;
        for (const std::string& expected : c.lines) {
            while (next < messages.size() && messages[next].rfind(expected, 0) != 0) ++next;
            EXPECT_LT(next, messages.size()) << "missing in order: " << expected;
        }
        for (const std::string& text : c.absent)
            for (const std::string& message : messages) EXPECT_EQ(message.find(text), std::string::npos) << message;
    }
}

/// What TaskParametersToParameters makes of the task's own and the fixed names.
TEST_F(RemoteTaskProcessorTest, FixedNamesReplaceTaskParametersAndOptionalTimesStayOut) {
    std::string message = Replace(
        SAMPLE_TASK, R"({"ProfileId":"Nw=="})",
        R"({"ParameterTaskName":")" + Base64Encode("mine") + R"(","Path":")" + Base64Encode("/tmp/\xc3\xa9") + R"("})");
    message = Replace(message, R"("id":42,"timestamp":1700000000123,)", "");
    harness.processor.ProcessPublish(message);
    ASSERT_EQ(harness.calls.size(), 1u);
    ActionParameters& parameters = harness.calls[0].parameters;
    EXPECT_EQ(parameters.Get<std::string>(COMMON_PARAMETER_TASK_NAME), "Register now");
    EXPECT_EQ(parameters.Get<wxString>("Path"), wxString(L"/tmp/\u00e9"));
    EXPECT_EQ(parameters.Get<std::uint32_t>(COMMON_PARAMETER_REQUEST_ID), 0u);
    EXPECT_FALSE(parameters.Exist(COMMON_PARAMETER_TASK_TIME_STAMP));
    EXPECT_TRUE(parameters.Exist(COMMON_PARAMETER_TASK_CREATION_DATE));
    EXPECT_EQ(TaskParametersToParameters(MqttTaskInfo{}).Size(), 0u);
}

TEST_F(RemoteTaskProcessorTest, InstallerCallGetsTheTaskParametersAndCode) {
    harness.processor.ProcessPublish(
        Replace(Replace(SAMPLE_TASK, R"("type":32027)", R"("type":32030)"), "\"value\":0", "\"value\":0"));
    ASSERT_EQ(harness.calls.size(), 1u);
    EXPECT_EQ(harness.calls[0].kind, "installer");
    EXPECT_EQ(harness.calls[0].installerCode, AGENT_INSTALLER_UPDATE_NOW);
    EXPECT_EQ(harness.calls[0].parameters.Get<std::uint32_t>(COMMON_PARAMETER_REQUEST_ID), 42u);
}

TEST_F(RemoteTaskProcessorTest, HeaderNumbersAndTaskAreRead) {
    const auto tree = harness.processor.ReadPublishJson(R"({"type":" 32030 ","value":"7","status":"1"})");
    ASSERT_TRUE(tree);
    const MqttTaskInfo info(*tree);
    EXPECT_EQ(info.type, 32030);
    EXPECT_EQ(info.value, 7);
    EXPECT_EQ(info.status, 1);
    EXPECT_FALSE(info.task);
    EXPECT_FALSE(harness.processor.ReadPublishJson("{"));
}

TEST_F(RemoteTaskProcessorTest, LogDescriptionShowsSizeAndMaskedTaskOnly) {
    const std::string secret =
        Replace(SAMPLE_TASK, R"({"ProfileId":"Nw=="})", R"({"password":")" + Base64Encode("hunter2") + R"("})");
    const std::string description = RemoteTaskProcessor::DescribeForLog(secret);
    EXPECT_EQ(description.rfind(std::to_string(secret.size()) + " bytes {", 0), 0u) << description;
    EXPECT_EQ(description.find("hunter2"), std::string::npos);
    EXPECT_EQ(description.find(Base64Encode("hunter2")), std::string::npos);
    EXPECT_NE(description.find(TaskRequest::MASKED_VALUE), std::string::npos);
    EXPECT_EQ(RemoteTaskProcessor::DescribeForLog("not json"), "8 bytes");
}

TEST_F(RemoteTaskProcessorTest, CallbackErrorsReachTheCaller) {
    RemoteTaskProcessor throwing([](auto&&...) { throw std::runtime_error("handler failed"); },
                                 [](auto&&...) { throw std::runtime_error("installer failed"); });
    EXPECT_THROW(throwing.ProcessPublish(SAMPLE_TASK), std::runtime_error);
}

}  // namespace
