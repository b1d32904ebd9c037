#include "Base/Common/IO/Hub/HubRecords.h"
#include "CORE/CommunicationSystem/Service/WebSocket/ServerMessageProcessor.h"
#include "Tests/Administration/AdministrationFixture.h"

#include <algorithm>

namespace {

using Korvel::Common::ActionResponse;
using Korvel::CORE::ServerMessageProcessor;
using Korvel::Testing::AdministrationTest;
using nlohmann::json;

// A hub invocation of the task method carrying `data` (a task's JSON text).
json HubMessage(const std::string& data, int messageType = 0) {
    return {{"type", 1},
            {"target", "OnMessage"},
            {"arguments",
             {{{"data", data},
               {"messageType", messageType},
               {"source", {{"identifier", "web-1"}, {"name", "console"}, {"tenant", "7"}}},
               {"target", {{"identifier", "agent"}, {"name", "mac"}, {"tenant", "7"}}}}}}};
}

class ServerMessageProcessorTest : public AdministrationTest {
protected:
    ServerMessageProcessor Make() {
        return ServerMessageProcessor(actionSystem, validator, coreModule, identification);
    }

    // The next answers fail with a message of `length` characters.
    void FailWith(std::size_t length) {
        Answer([length] {
            ActionResponse response;
            response.SetMessage(std::string(length, 'x'));
            return response;
        });
    }
    // The next answers' compact JSON has 3/4 of `characters` bytes, so it encodes to exactly that many.
    void AnswerOfEncodedLength(std::size_t characters) {
        FailWith(0);
        auto processor = Make();
        auto message = HubMessage(Task(5, 0, 504).dump());
        const std::size_t base = Join(processor.ReadMessage(message)).size();
        FailWith(characters / 4 * 3 - base);
    }
    // The parts' "partition" texts joined in "partitionId" order, decoded.
    static std::string Join(const std::vector<json>& parts) {
        std::vector<std::pair<int, std::string>> pieces;
        for (const auto& part : parts) {
            const auto data = json::parse(part["arguments"][0]["data"].get<std::string>());
            pieces.emplace_back(data["partitionInfo"]["partitionId"].get<int>(), data["partition"].get<std::string>());
        }
        std::sort(pieces.begin(), pieces.end());
        std::string encoded;
        for (const auto& [id, text] : pieces) encoded += text;
        return Base64Decode(encoded);
    }
    static json Data(const json& part) { return json::parse(part["arguments"][0]["data"].get<std::string>()); }
};

TEST_F(ServerMessageProcessorTest, UnsupportedMessagesAreLoggedAndNotAnswered) {
    auto processor = Make();
    json noArguments = HubMessage("{}");
    noArguments.erase("arguments");
    struct Case {
        json message;
        const char* line;
    } cases[] = {
        {json{{"type", 2}, {"target", "OnMessage"}, {"arguments", json::array({json::object()})}},
         "Type does not supported"},
        {json::object(), "Type does not supported"},
        {json::array({1}), "Type does not supported"},
        {json{{"type", "1"}, {"target", "OnMessage"}}, "Type does not supported"},
        {json{{"type", 1}, {"target", "Other"}, {"arguments", json::array({json::object()})}},
         "Target does not supported"},
        {noArguments, "Target does not supported"},
        {json{{"type", 1}, {"target", "OnMessage"}, {"arguments", json::array()}}, "Target does not supported"},
        {json{{"type", 1}, {"target", "OnMessage"}, {"arguments", json::object({{"data", "x"}})}},
         "Target does not supported"},
        {json{{"type", 1}, {"target", "OnMessage"}, {"arguments", "text"}}, "Target does not supported"},
    };
    for (const auto& c : cases) {
        const auto before = Logged(c.line);
        auto message = c.message;
        EXPECT_TRUE(processor.ReadMessage(message).empty()) << c.message.dump();
        EXPECT_EQ(Logged(c.line), before + 1) << c.message.dump();
    }
    EXPECT_TRUE(Ran().empty());
}

TEST_F(ServerMessageProcessorTest, TaskAnswerTravelsBackInOnePart) {
    auto processor = Make();
    auto message = HubMessage(Task(5, 0, 504).dump());
    const auto parts = processor.ReadMessage(message);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0]["target"], "SendMessageWeb");
    EXPECT_EQ(parts[0]["type"], 1);
    EXPECT_EQ(parts[0]["arguments"][0]["source"]["identifier"], "web-1");
    const auto data = Data(parts[0]);
    EXPECT_EQ(data["isError"], false);
    EXPECT_EQ(data["messageError"], "");
    EXPECT_EQ(data["partitionInfo"],
              (json{{"partitionId", 1}, {"partitionTotal", 1}, {"actionCode", 0}, {"actionId", "504"}}));
    EXPECT_EQ(json::parse(Join(parts)),
              (json{{"actionCode", "504"}, {"applicationCode", "0"}, {"guid", GUID}, {"taskStatus", "2"}}));
    EXPECT_EQ(Ran().size(), 1u);
    EXPECT_EQ(Logged("Response task with 1 partitions"), 1u);
}

TEST_F(ServerMessageProcessorTest, UnreadableTaskIsAnsweredWithStatusNine) {
    auto processor = Make();
    for (const std::string& data : {std::string("not json"), std::string("{}"), Task(5, 0, 504).dump().substr(0, 20)}) {
        auto message = HubMessage(data);
        const auto parts = processor.ReadMessage(message);
        ASSERT_EQ(parts.size(), 1u) << data;
        const auto answer = json::parse(Join(parts));
        EXPECT_EQ(answer["taskStatus"], "9") << data;
        EXPECT_FALSE(answer["errorMessage"].get<std::string>().empty()) << data;
        // The answer's "actionId" is its "actionCode", still the default.
        EXPECT_EQ(Data(parts[0])["partitionInfo"]["actionId"], "0") << data;
    }
    EXPECT_EQ(Logged("Error processing message error: "), 3u);
    EXPECT_TRUE(Ran().empty());
}

TEST_F(ServerMessageProcessorTest, DeeplyNestedInputIsNotRead) {
    auto processor = Make();
    json deep = json::array();
    for (std::size_t i = 0; i < Korvel::CORE::Administration::MAX_NESTING + 10; ++i) deep = json::array({deep});
    auto message = HubMessage("{}");
    message["arguments"][0]["extra"] = deep;
    EXPECT_TRUE(processor.ReadMessage(message).empty());
    EXPECT_EQ(Logged("Message nested too deeply, not processed"), 1u);
    EXPECT_EQ(ServerMessageProcessor::DescribeForLog(message), "(a message nested too deeply)");

    auto deepTask = HubMessage(std::string(1000, '[') + std::string(1000, ']'));
    const auto parts = processor.ReadMessage(deepTask);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(json::parse(Join(parts))["taskStatus"], "9");
    EXPECT_TRUE(Ran().empty());
}

TEST_F(ServerMessageProcessorTest, MessageTypeOneIsEchoedBack) {
    auto processor = Make();
    auto message = HubMessage("ping text", 1);
    const auto parts = processor.ReadMessage(message);
    ASSERT_EQ(parts.size(), 1u);
    auto echoed = message;
    echoed["target"] = "SendMessageWeb";
    EXPECT_EQ(json::parse(Join(parts)), echoed);
    EXPECT_EQ(Data(parts[0])["partitionInfo"]["actionCode"], 1);
    EXPECT_EQ(Data(parts[0])["partitionInfo"]["actionId"], "");
    EXPECT_TRUE(Ran().empty());
}

TEST_F(ServerMessageProcessorTest, ActionCodeOfAnAnswer) {
    auto processor = Make();
    const std::pair<json, std::string> cases[] = {
        {json{{"actionCode", "504"}, {"id", "9"}}, "504"},
        {json{{"id", "9"}}, "9"},
        {json{{"id", 9}}, "9"},
        {json::object(), ""},
        {json::array({1}), ""},
        {json("text"), ""},
    };
    for (const auto& [answer, code] : cases) {
        auto copy = answer;
        EXPECT_EQ(processor.GetActionCode(copy), code) << answer.dump();
    }
}

TEST_F(ServerMessageProcessorTest, AnswersAreCutIntoPartsOfAtMost15360Characters) {
    struct Case {
        std::size_t encoded;  // characters of the encoded answer
        std::size_t parts;
        bool tooLong;
    } cases[] = {
        {15360, 1, false},
        {15364, 2, false},
        {15360 * 199, 199, false},
        {15360 * 199 + 4, 200, true},
    };
    for (const auto& c : cases) {
        AnswerOfEncodedLength(c.encoded);
        auto processor = Make();
        auto message = HubMessage(Task(5, 0, 504).dump());
        const auto parts = processor.ReadMessage(message);
        if (c.tooLong) {
            ASSERT_EQ(parts.size(), 1u);
            const auto data = Data(parts[0]);
            EXPECT_EQ(data["isError"], true);
            EXPECT_EQ(data["messageError"], "The answer to the task is too long");
            EXPECT_EQ(data["partition"], "");
            EXPECT_EQ(data["partitionInfo"]["partitionId"], 1);
            EXPECT_EQ(data["partitionInfo"]["partitionTotal"], c.parts);
            continue;
        }
        ASSERT_EQ(parts.size(), c.parts) << c.encoded;
        std::size_t total = 0;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const auto data = Data(parts[i]);
            EXPECT_EQ(data["partitionInfo"]["partitionId"], i + 1);
            EXPECT_EQ(data["partitionInfo"]["partitionTotal"], c.parts);
            const auto size = data["partition"].get<std::string>().size();
            EXPECT_EQ(size, i + 1 < parts.size() ? 15360u : c.encoded - 15360 * i);
            total += size;
        }
        EXPECT_EQ(total, c.encoded);
        EXPECT_EQ(json::parse(Join(parts))["taskStatus"], "8");
    }
    EXPECT_EQ(Logged("The answer to the task is too long therefore the data will not be sent."), 1u);
}

TEST_F(ServerMessageProcessorTest, LoggedMessagesMaskSecretParametersInAnyCase) {
    auto processor = Make();
    const std::map<std::string, std::string> secrets = {
        {"Password", "hunter2-a"}, {"ADMINPASSWORD", "hunter2-b"}, {"apiToken", "hunter2-c"}, {"user", "alice"}};
    auto message = HubMessage(Task(5, 0, 504, secrets).dump());
    processor.ReadMessage(message);
    auto unreadable = HubMessage("{\"data\": hunter2-d");
    processor.ReadMessage(unreadable);
    const std::string log = LogText();
    for (const char* secret : {"hunter2", "aHVudGVyM"}) EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    const auto lines = Korvel::Testing::FindLogLines(root.LogFile(), "New message recieved: ");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].message.find(R"(\"Password\":\"??????\")"), std::string::npos) << lines[0].message;
    EXPECT_NE(lines[0].message.find(Base64Encode("alice")), std::string::npos);
    EXPECT_NE(lines[1].message.find("(18 characters)"), std::string::npos) << lines[1].message;
    EXPECT_EQ(lines[0].level, "INF");
}

}  // namespace
