#include "Modules/DELVAR/Entities/CredentialManager.h"
#include "Modules/DELVAR/Entities/ExecutionInfo.h"
#include "Modules/DELVAR/Entities/StateInfo.h"
#include "Tests/Delvar/DelvarTesting.h"
#include "Tests/Support/DataBaseTestSupport.h"

#include <boost/property_tree/json_parser.hpp>

#include <functional>

namespace {

using namespace Korvel::Delvar;
using Korvel::Testing::Jq;
using Korvel::Testing::Json;
using Korvel::Testing::Messages;

// One execution as the server sends it, with `extra` spliced into its object.
std::string Execution(const std::string& extra, const std::string& packages = "[]") {
    return R"({"id": 11, "projectId": 22, "projectType": 1, "packages": )" + packages +
           R"(, "credentials": [], "download": {"schedule": 1709647629}, "installation": {"schedule": 1709647629})" +
           extra + "}";
}

class DelvarRecordsTest : public testing::Test {
protected:
    DelvarRecordsTest() { Korvel::Testing::LogAtLevel(7); }
    Korvel::Testing::TestRoot root;
};

TEST_F(DelvarRecordsTest, AnExecutionIsReadWithItsDefaultsAndItsPackages) {
    struct Case {
        std::string name;
        std::string text;
        std::function<void(const ExecutionInfo&)> check;
    };
    const auto now = root.clock->Now();
    const auto inTwoHours = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count() + 7200;
    const std::vector<Case> cases = {
        {"retry 3 is 180", Execution(R"(, "retry": 3)"), [](const auto& e) { EXPECT_EQ(e.retry, 180); }},
        {"retry 0 is 5", Execution(R"(, "retry": 0)"), [](const auto& e) { EXPECT_EQ(e.retry, 5); }},
        {"retry -2 is 5", Execution(R"(, "retry": -2)"), [](const auto& e) { EXPECT_EQ(e.retry, 5); }},
        {"retry absent is 5", Execution(""), [](const auto& e) { EXPECT_EQ(e.retry, 5); }},
        {"retry 600 keeps its low 16 bits", Execution(R"(, "retry": 600)"),
         [](const auto& e) { EXPECT_EQ(e.retry, static_cast<std::int16_t>(36000 - 65536)); }},
        {"retryInterval 10", Execution(R"(, "retry": 2, "retryInterval": 10)"),
         [](const auto& e) { EXPECT_EQ(e.retryInterval, 10); }},
        {"retryInterval absent is 5", Execution(R"(, "retry": 9)"),
         [](const auto& e) { EXPECT_EQ(e.retryInterval, 5); }},
        {"retryInterval 32767 is kept", Execution(R"(, "retryInterval": 32767)"),
         [](const auto& e) { EXPECT_EQ(e.retryInterval, 32767); }},
        // A delay that 16 signed bits cannot hold reads as absent, never as a negative delay.
        {"retryInterval 32768 is 5", Execution(R"(, "retryInterval": 32768)"),
         [](const auto& e) { EXPECT_EQ(e.retryInterval, 5); }},
        {"retryInterval 40000 is 5", Execution(R"(, "retryInterval": 40000)"),
         [](const auto& e) { EXPECT_EQ(e.retryInterval, 5); }},
        {"retryInterval 100000 is 5", Execution(R"(, "retryInterval": 100000)"),
         [](const auto& e) { EXPECT_EQ(e.retryInterval, 5); }},
        {"download two hours ahead",
         R"({"id": 1, "projectId": 2, "projectType": 1, "download": {"schedule": )" + std::to_string(inTwoHours) + "}}",
         [](const auto& e) {
             EXPECT_EQ(e.GetPendingSecondsToDownload(), 7200);
             EXPECT_EQ(e.GetPendingSecondsToExecute(), 0);
             EXPECT_TRUE(e.packages.empty());
             EXPECT_TRUE(e.credentials.empty());
         }},
        {"ids, defaults and packages",
         Execution("", R"([{"id": 5, "order": 2, "name": "a.sh", "outputFile": "null", "command": "null",
                            "destinationPath": "null"},
                           {"id": 6, "executable": false, "outputFile": "out.txt", "packageType": 1,
                            "description": "{\"patch_external_id\": \"KB1\"}"},
                           {"id": 7, "packageType": 4, "description": "{\"patch_external_id\": \"KB1\"}"},
                           {"id": 8, "packageType": 4, "description": "{\"other\": 1}"}])"),
         [](const auto& e) {
             EXPECT_EQ(e.id, 11);
             EXPECT_EQ(e.projectId, 22);
             EXPECT_EQ(e.projectType, 1);
             EXPECT_EQ(e.status, -1);
             EXPECT_EQ(e.executionType, -1);
             ASSERT_EQ(e.packages.size(), 4u);
             const auto& first = e.packages[0];
             EXPECT_EQ(first.executionId, 11);
             EXPECT_EQ(first.projectId, 22);
             EXPECT_EQ(first.order, 2);
             EXPECT_TRUE(first.executable);
             EXPECT_EQ(first.outputFile, "");
             EXPECT_EQ(first.command, "null");
             EXPECT_EQ(first.destinationPath, "");
             EXPECT_EQ(first.packageActionType, 1);
             EXPECT_EQ(first.packageType, -1);
             EXPECT_EQ(first.status, PackageInfo::INITIAL);
             EXPECT_FALSE(e.packages[1].executable);
             EXPECT_EQ(e.packages[1].order, 0);
             EXPECT_EQ(e.packages[1].outputFile, "out.txt");
             EXPECT_EQ(e.packages[1].description, "{\"patch_external_id\": \"KB1\"}");
             EXPECT_EQ(e.packages[2].description, "KB1");
             EXPECT_EQ(e.packages[3].description, "");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(ExecutionInfo(Json(c.text)));
    }
}

TEST_F(DelvarRecordsTest, NullOrBadPartsAreLoggedAndLeftAtTheirDefaults) {
    const ExecutionInfo execution(Json(R"({"id": 1, "projectId": 2, "projectType": 1, "installation": null,
        "credentials": null, "packages": [{"id": 3, "packageType": 4, "description": "not json"},
                                          {"id": 4, "packageType": 4}]})"));
    EXPECT_EQ(execution.installationTime, ExecutionInfo::TimePoint{});
    EXPECT_EQ(execution.GetPendingSecondsToExecute(), 0);
    EXPECT_TRUE(execution.credentials.empty());
    ASSERT_EQ(execution.packages.size(), 2u);
    EXPECT_EQ(execution.packages[0].description, "");
    const auto nulls = Korvel::Testing::FindLogLines(root.LogFile(), "info is null, can not be retrieved");
    ASSERT_EQ(nulls.size(), 3u);  // installation null, download absent, credentials null
    EXPECT_EQ(nulls[0].level, "ERR");
    EXPECT_EQ(Messages(root, "installation info is null").front(),
              "installation info is null, can not be retrieved or recognized");
    const auto parse = Korvel::Testing::FindLogLines(root.LogFile(), "Error parsing description: ");
    ASSERT_EQ(parse.size(), 1u);
    EXPECT_EQ(parse[0].level, "ERR");
    EXPECT_EQ(Messages(root, "Description field is empty for package ID: 4").size(), 1u);
}

TEST_F(DelvarRecordsTest, AStateWithoutAnExecutionsRequiredKeyOrNotJsonRaises) {
    for (const std::string key : {"id", "projectId", "projectType"}) {
        SCOPED_TRACE(key);
        auto tree = Json(Execution(""));
        tree.erase(key);
        std::ostringstream text;
        boost::property_tree::write_json(text, tree);
        EXPECT_THROW(StateInfo(R"({"executions": [)" + text.str() + "]}"), boost::property_tree::ptree_error);
    }
    EXPECT_THROW(StateInfo("this is not json"), boost::property_tree::json_parser_error);
    EXPECT_THROW(StateInfo(R"({"executions": [{"id": "x", "projectId": 1, "projectType": 1}]})"),
                 boost::property_tree::ptree_error);

    const StateInfo empty(R"({"executions": null, "cancelations": null})");
    EXPECT_TRUE(empty.executions.empty());
    EXPECT_TRUE(empty.cancelations.empty());
    const StateInfo absent("{}");
    EXPECT_TRUE(absent.executions.empty());
    const StateInfo full(R"({"executions": [)" + Execution("") +
                         R"(], "cancelations": [{"id": 7, "projectId": 3}, {}]})");
    ASSERT_EQ(full.executions.size(), 1u);
    EXPECT_EQ(full.executions[0].id, 11);
    EXPECT_EQ(full.cancelations, (std::vector<CanceledExecutionInfo>{{7, 3}, {0, 0}}));
}

TEST_F(DelvarRecordsTest, TheWrittenStateHasBareNullsAndStringValues) {
    StateInfo state;
    std::ostringstream none;
    none << state;
    EXPECT_EQ(Jq(root.Root(), none.str()), R"({"cancelations":null,"executions":null})");
    state.cancelations.push_back({7, 3});
    std::ostringstream one;
    one << state;
    EXPECT_EQ(Jq(root.Root(), one.str()), R"({"cancelations":[{"id":"7","projectId":"3"}],"executions":null})");
}

TEST_F(DelvarRecordsTest, TheStatusDocumentCarriesEachPackageWithTheStartTimeTwice) {
    ExecutionInfo execution;
    execution.id = 42;
    for (const int id : {1, 2}) {
        PackageInfo package;
        package.id = id;
        package.status = PackageInfo::EXECUTED;
        package.startTime = ExecutionInfo::TimePoint(std::chrono::seconds(1700000000 + id));
        package.endTime = ExecutionInfo::TimePoint(std::chrono::seconds(1800000000));
        package.errorMessage = id == 1 ? "" : "Error code 3";
        execution.packages.push_back(package);
    }
    std::ostringstream text;
    boost::property_tree::write_json(text, execution.GetAgentExecutionStatusInfo(), false);
    EXPECT_EQ(
        Jq(root.Root(), text.str()),
        R"({"id":"42","packages":[)"
        R"({"id":"1","status":"6","executionStart":"1700000001","executionFinish":"1700000001","errorMessage":""},)"
        R"({"id":"2","status":"6","executionStart":"1700000002","executionFinish":"1700000002",)"
        R"("errorMessage":"Error code 3"}]})");
}

TEST_F(DelvarRecordsTest, TheCredentialManagerDeciphersOnceAndEmptiesTheDomain) {
    const std::string secret = "Unique-Pa55-" + std::to_string(::getpid());
    CredentialInfo good;
    good.userName = "nobody";
    good.domain = "CORP";
    good.password = Korvel::Testing::EncipherWithOpenssl(root.Root(), secret);
    CredentialInfo bad;
    bad.userName = "daemon";
    bad.password = "bm90IGEgY2lwaGVyIHRleHQ=";
    CredentialManager manager({good, bad});

    const auto first = manager.GetCleanExecutionCredentials();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].password, secret);
    EXPECT_EQ(first[0].domain, "");
    EXPECT_EQ(first[1].password, "");
    root.cipherMaterial->material.reset();
    const auto second = manager.GetCleanExecutionCredentials();
    EXPECT_EQ(second[0].password, secret);
    EXPECT_EQ(root.cipherMaterial->loads > 0, true);

    EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(), "Unable to decipher the password").size(), 1u);
    EXPECT_EQ(Messages(root, "credentials aren't expected with domain info").size(), 2u);
    const std::string log = Korvel::Testing::LogText(root);
    EXPECT_EQ(log.find(secret), std::string::npos);
    EXPECT_EQ(log.find(good.password), std::string::npos);
    EXPECT_EQ(log.find(bad.password), std::string::npos);
}

}  // namespace
