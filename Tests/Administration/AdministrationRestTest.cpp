#include "CORE/CommunicationSystem/Service/Rest/AdministrationRest.h"
#include "Tests/Administration/AdministrationFixture.h"
#include "Tests/Support/PeerProcess.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using Korvel::Common::ActionResponse;
using Korvel::CORE::AdministrationRest;
using Korvel::Testing::AdministrationTest;
using nlohmann::json;

class AdministrationRestTest : public AdministrationTest {
protected:
    void SetUp() override {
        AdministrationTest::SetUp();
        rest = std::make_unique<AdministrationRest>(0, actionSystem, validator, coreModule, identification);
        rest->Start();
        ASSERT_NE(rest->Port(), 0u);
    }
    void TearDown() override {
        rest.reset();
        AdministrationTest::TearDown();
    }

    struct Reply {
        int status = 0;
        std::string body;
        std::string contentType;
    };
    /// POSTs the body with curl over TLS to 127.0.0.1, trusting the endpoint's own certificate.
    Reply Post(const std::string& body, const std::vector<std::string>& headers) {
        const auto bodyFile = root.Root() / "request";
        std::ofstream(bodyFile, std::ios::binary) << body;
        const auto answerFile = root.Root() / "answer";
        std::filesystem::remove(answerFile);
        std::vector<std::string> argv = {"/usr/bin/curl",
                                         "-s",
                                         "--noproxy",
                                         "*",
                                         "--cacert",
                                         (root.Bin() / "cert.pem").string(),
                                         "-o",
                                         answerFile.string(),
                                         "-w",
                                         "%{http_code} %{content_type}",
                                         "-X",
                                         "POST",
                                         "--data-binary",
                                         "@" + bodyFile.string()};
        for (const auto& header : headers) argv.insert(argv.end(), {"-H", header});
        argv.push_back("https://127.0.0.1:" + std::to_string(rest->Port()) + "/task");
        std::string output;
        Korvel::Testing::RunProgram(argv, &output);
        Reply reply;
        std::istringstream fields(output);
        fields >> reply.status >> reply.contentType;
        std::ifstream in(answerFile, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        reply.body = text.str();
        return reply;
    }
    Reply PostTask(const json& task) { return Post(task.dump(), {Bearer()}); }
    std::string Bearer() const { return std::string("Authorization: Bearer ") + GUID; }

    std::unique_ptr<AdministrationRest> rest;
};

TEST_F(AdministrationRestTest, AuthorisedTaskGetsItsAnswerAsOneJsonLine) {
    const auto reply = PostTask(Task(5, 0, 504));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.contentType, "application/json");
    ASSERT_FALSE(reply.body.empty());
    EXPECT_EQ(reply.body.back(), '\n');
    EXPECT_EQ(std::count(reply.body.begin(), reply.body.end(), '\n'), 1);
    EXPECT_EQ(json::parse(reply.body),
              (json{{"actionCode", "504"}, {"applicationCode", "0"}, {"guid", GUID}, {"taskStatus", "2"}}));
    EXPECT_EQ(LevelsOf("REST application -> Code = 0, actionCode = 504, taskId = 5"), std::vector<std::string>{"INF"});
    EXPECT_EQ(Logged("REST Attemping to run sync action"), 1u);
    EXPECT_EQ(Logged("WebSocket "), 0u);
    ASSERT_EQ(Ran().size(), 1u);
}

TEST_F(AdministrationRestTest, RequestsWithoutTheAgentsBearerGuidAreRefused) {
    const std::string guid = GUID;
    const std::vector<std::vector<std::string>> refused = {
        {},
        {"Authorization: bearer " + guid},
        {"Authorization: Bearer  " + guid},
        {"Authorization: Bearer " + guid + "x"},
        {"Authorization: Bearer " + guid.substr(0, guid.size() - 1)},
        {"Authorization: Basic " + guid},
        {"Authorization: " + guid},
        {"Authorization: Bearer"},
    };
    for (const auto& headers : refused) {
        const auto reply = Post(Task(5, 0, 504).dump(), headers);
        EXPECT_EQ(reply.status, 401) << (headers.empty() ? "none" : headers[0]);
        EXPECT_EQ(reply.body, "");
    }
    // An agent without a GUID lets nobody in, not even an empty credential.
    SetGuid("");
    for (const char* header : {"Authorization: Bearer ", "Authorization: Bearer x"})
        EXPECT_EQ(Post(Task(5, 0, 504).dump(), {std::string(header)}).status, 401) << header;
    identification.reset();
    EXPECT_EQ(Post(Task(5, 0, 504).dump(), {Bearer()}).status, 401);
    EXPECT_EQ(LevelsOf("unauthorized request"), std::vector<std::string>(refused.size() + 3, "WRN"));
    EXPECT_TRUE(Ran().empty());
    // The credential is never written to the log.
    EXPECT_EQ(LogText().find(guid.substr(0, 8)), std::string::npos);
}

TEST_F(AdministrationRestTest, BadBodiesAreAnsweredOrDropped) {
    const auto empty = Post("{}", {Bearer()});
    EXPECT_EQ(empty.status, 400);
    EXPECT_EQ(empty.contentType, "application/json");
    const auto answer = json::parse(empty.body);
    EXPECT_EQ(answer["taskStatus"], "9");
    EXPECT_EQ(answer["guid"], GUID);
    EXPECT_EQ(answer["errorMessage"].get<std::string>().rfind("It was not possible to serialize task request: ", 0),
              0u);
    EXPECT_EQ(Logged("Error serializing task REST request "), 1u);

    json notBase64 = Task(5, 0, 504);
    notBase64["data"]["parameters"]["p"] = "not base64!";
    const auto decoded = Post(notBase64.dump(), {Bearer()});
    EXPECT_EQ(decoded.status, 400);
    EXPECT_EQ(json::parse(decoded.body)["taskStatus"], "9");

    // Nesting beyond the readers' limit is refused before it is parsed.
    const auto deep = Post(std::string(5000, '[') + std::string(5000, ']'), {Bearer()});
    EXPECT_EQ(deep.status, 400);
    EXPECT_EQ(json::parse(deep.body)["taskStatus"], "9");

    const auto garbage = Post("x", {Bearer()});
    EXPECT_EQ(garbage.status, 500);
    EXPECT_EQ(garbage.body.rfind("Error: ", 0), 0u) << garbage.body;

    // Over the parser's 1 MiB limit the connection ends without an answer.
    const auto huge = Post(std::string(1024 * 1024 + 1, ' ') + "{}", {Bearer()});
    EXPECT_EQ(huge.status, 0);
    EXPECT_TRUE(Ran().empty());
    // The endpoint still serves.
    EXPECT_EQ(PostTask(Task(5, 0, 504)).status, 200);
}

TEST_F(AdministrationRestTest, StatusesOfTasksThatCannotRunOrFail) {
    json dated = Task(5, 0, 504, {}, {{"date", 1700000000000LL}, {"delay", 0}});
    EXPECT_EQ(json::parse(PostTask(dated).body)["taskStatus"], "9");
    EXPECT_TRUE(Ran().empty());
    const auto noModule = PostTask(Task(5, 6, 504));
    EXPECT_EQ(noModule.status, 200);
    EXPECT_EQ(json::parse(noModule.body)["taskStatus"], "10");
    EXPECT_EQ(Logged("REST PerformTask: Unable to run no valid module for task, TaskNotSupported"), 1u);
    Answer([] {
        ActionResponse response;
        response.SetMessage(std::string("Not allowed"));
        return response;
    });
    const auto failed = json::parse(PostTask(Task(5, 30, 504)).body);
    EXPECT_EQ(failed["taskStatus"], "8");
    EXPECT_EQ(failed["errorMessage"], "Not allowed");
    Answer([] {
        ActionResponse response;
        response.GetTable().HasTitles(true);
        response.GetTable().AddRow({wxString("value"), wxString("flag")});
        response.GetTable().AddRow();
        response.GetTable().AddRow({2.5, true});
        response.GetTable().AddRow({0.5, false});
        return response;
    });
    const auto table = json::parse(PostTask(Task(5, 0, 504)).body);
    EXPECT_EQ(table["names"], (json{"value", "flag"}));
    EXPECT_EQ(table["values"],
              json::array({json::array({"Mi41MDAwMDA=", "MQ=="}), json::array({"MC41MDAwMDA=", "MA=="})}));
}

TEST_F(AdministrationRestTest, RequestLinesMaskSecretParametersInAnyCase) {
    PostTask(
        Task(7, 30, 504,
             {{"Password", "hunter2-a"}, {"password", "hunter2-b"}, {"DbPASSWD", "hunter2-c"}, {"user", "alice"}}));
    EXPECT_EQ(LogText().find("hunter2"), std::string::npos);
    EXPECT_EQ(Logged(" actionCode = 504 parameterName = Password paramerterValue = ??????"), 1u);
    EXPECT_EQ(Logged(" actionCode = 504 parameterName = password paramerterValue = ??????"), 1u);
    EXPECT_EQ(Logged(" actionCode = 504 parameterName = DbPASSWD paramerterValue = ??????"), 1u);
    EXPECT_EQ(Logged(" actionCode = 504 parameterName = user paramerterValue = alice"), 1u);
    // The action itself gets the real value.
    auto runs = Ran();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].parameters.Get<wxString>("Password"), wxString("hunter2-a"));
}

TEST_F(AdministrationRestTest, StopEndsTheListenerAndStartServesAgain) {
    const auto port = rest->Port();
    rest->Stop();
    EXPECT_FALSE(rest->IsRunning());
    EXPECT_EQ(rest->Port(), 0u);
    std::string output;
    Korvel::Testing::RunProgram({"/usr/bin/curl", "-s", "--noproxy", "*", "-o", "/dev/null", "-w", "%{http_code}", "-k",
                                 "https://127.0.0.1:" + std::to_string(port) + "/task"},
                                &output);
    EXPECT_EQ(output, "000");
    rest->Stop();
    rest->Start();
    EXPECT_EQ(PostTask(Task(5, 0, 504)).status, 200);
}

TEST_F(AdministrationRestTest, PortInUseThrowsFromStart) {
    AdministrationRest second(rest->Port(), actionSystem, validator, coreModule, identification);
    EXPECT_ANY_THROW(second.Start());
    EXPECT_FALSE(second.IsRunning());
}

}  // namespace
