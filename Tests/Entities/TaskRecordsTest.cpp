#include "Base/Common/Entities/TaskRequest.h"
#include "Base/Common/Entities/TaskResponse.h"
#include "Base/Common/Security/Base64.h"
#include "Tests/Support/TestData.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <sstream>

namespace {

using namespace Korvel::Common;
using boost::property_tree::ptree;
using Korvel::Testing::ParseJson;

std::string Print(const TaskRequest& task) {
    std::ostringstream out;
    out << task;
    return out.str();
}

std::string Data(const std::string& inner) {
    return R"({"data":{"actionCode":1036,"applicationCode":1,"parameters":{},"schedule":{"delay":30})" + inner + "}}";
}

class TaskRecordsTest : public testing::Test {
protected:
    Korvel::Testing::TestRoot root;
};

TEST_F(TaskRecordsTest, ReadsEveryFieldAndDropsMilliseconds) {
    const TaskRequest task(ParseJson(R"({"id":"42","timestamp":1700000000123,"creationDate":1999,
        "data":{"actionCode":"1036","applicationCode":1,"taskName":"Inventory",
                "parameters":{"path":")" +
                                     Base64Encode("/tmp/x") + R"(","flag":")" + Base64Encode("1") + R"("},
                "schedule":{"date":1700000060999,"delay":"30"}}})"));
    EXPECT_EQ(task.id, 42u);
    EXPECT_EQ(task.applicationCode, TABULO);
    EXPECT_EQ(task.actionCode, 1036u);
    ASSERT_TRUE(task.creationDate);
    EXPECT_EQ(task.creationDate->time_since_epoch(), std::chrono::seconds(1));
    ASSERT_TRUE(task.timeStamp);
    EXPECT_EQ(task.timeStamp->time_since_epoch(), std::chrono::seconds(1700000000));
    EXPECT_EQ(task.taskName, "Inventory");
    EXPECT_EQ(task.parameters, (std::map<std::string, std::string>{{"flag", "1"}, {"path", "/tmp/x"}}));
    ASSERT_TRUE(task.schedule.date);
    EXPECT_EQ(task.schedule.date->time_since_epoch(), std::chrono::seconds(1700000060));
    EXPECT_EQ(task.schedule.delay, std::chrono::minutes(30));
}

TEST_F(TaskRecordsTest, DefaultsForOptionalKeys) {
    const TaskRequest task(ParseJson(Data("")));
    EXPECT_EQ(task.id, 0u);
    EXPECT_EQ(task.taskName, "Unknown");
    EXPECT_FALSE(task.creationDate);
    EXPECT_FALSE(task.timeStamp);
    EXPECT_FALSE(task.schedule.date);
    EXPECT_TRUE(task.parameters.empty());
    EXPECT_EQ(TaskRequest(ParseJson(R"({"id":"abc",)" + Data("").substr(1))).id, 0u);
}

TEST_F(TaskRecordsTest, MissingOrUnreadableRequiredKeysThrow) {
    const std::vector<std::string> bad{
        R"({"id":1})",
        R"({"data":{"applicationCode":1,"parameters":{},"schedule":{"delay":1}}})",
        R"({"data":{"actionCode":1,"parameters":{},"schedule":{"delay":1}}})",
        R"({"data":{"actionCode":1,"applicationCode":1,"schedule":{"delay":1}}})",
        R"({"data":{"actionCode":1,"applicationCode":1,"parameters":{}}})",
        R"({"data":{"actionCode":1,"applicationCode":1,"parameters":{},"schedule":{"date":5}}})",
        R"({"data":{"actionCode":"x1","applicationCode":1,"parameters":{},"schedule":{"delay":1}}})",
        R"({"data":{"actionCode":1,"applicationCode":1,"parameters":{},"schedule":{"delay":"soon"}}})",
    };
    for (const auto& json : bad) {
        EXPECT_THROW(TaskRequest{ParseJson(json)}, boost::property_tree::ptree_error) << json;
    }
}

TEST_F(TaskRecordsTest, RepeatedParameterKeepsTheLastAndGarbageDecodesAsTheDecoderSays) {
    const TaskRequest task(ParseJson(R"({"data":{"actionCode":1,"applicationCode":0,"schedule":{"delay":0},
        "parameters":{"a":")" + Base64Encode("first") +
                                     R"(","a":")" + Base64Encode("second") + R"(","junk":"!!notbase64"}}})"));
    EXPECT_EQ(task.parameters.at("a"), "second");
    EXPECT_EQ(task.parameters.at("junk"), Base64Decode("!!notbase64"));
}

TEST_F(TaskRecordsTest, LogFormMasksSecretsAndKeepsTheRecord) {
    const TaskRequest task(ParseJson(R"({"id":7,"timestamp":86400000,"data":{"actionCode":5,"applicationCode":8,
        "parameters":{"password":")" +
                                     Base64Encode("hunter2") + R"(","AdminPasswd":"eA==","apiToken":"eA==",
                      "Client_SECRET":"eA==","user":")" +
                                     Base64Encode("bob") + R"("},"schedule":{"delay":2}}})"));
    EXPECT_EQ(task.parameters.at("password"), "hunter2");
    EXPECT_EQ(Print(task), R"({"id":"7","applicationCode":"DELVAR","actionCode":"5","timestamp":"1970-01-02 00:00:00",)"
                           R"("taskName":"Unknown","taskScheduleDelayMinutes":"2","taskParameters":[)"
                           R"({"name":"AdminPasswd","value":" ??????"},{"name":"Client_SECRET","value":" ??????"},)"
                           R"({"name":"apiToken","value":" ??????"},{"name":"password","value":" ??????"},)"
                           R"({"name":"user","value":"bob"}]})");
}

TEST_F(TaskRecordsTest, LogFormOfEmptyParametersAndDates) {
    const TaskRequest task(ParseJson(R"({"creationDate":0,"data":{"actionCode":1,"applicationCode":99,
        "parameters":{},"schedule":{"delay":0,"date":3600000}}})"));
    EXPECT_EQ(Print(task),
              R"({"id":"0","applicationCode":"","actionCode":"1","creationDate":"1970-01-01 00:00:00",)"
              R"("taskName":"Unknown","taskScheduleDelayMinutes":"0","taskScheduleDate":"1970-01-01 01:00:00",)"
              R"("taskParameters":""})");
}

TEST_F(TaskRecordsTest, ResponseWritesOptionalMembersOnlyWhenSet) {
    TaskResponse response;
    response.guid = "g";
    std::ostringstream plain;
    boost::property_tree::write_json(plain, ptree(response), false);
    EXPECT_EQ(plain.str(), "{\"actionCode\":\"0\",\"applicationCode\":\"100\",\"guid\":\"g\",\"taskStatus\":\"0\"}\n");

    response.errorMessage = "bad";
    response.taskStatus = 8;
    response.names = std::vector<std::string>{"Name", "Pid"};
    response.values = std::vector<std::vector<std::string>>{{"a", "1"}, {"b"}};
    std::ostringstream full;
    boost::property_tree::write_json(full, ptree(response), false);
    EXPECT_EQ(full.str(),
              "{\"actionCode\":\"0\",\"applicationCode\":\"100\",\"errorMessage\":\"bad\",\"guid\":\"g\","
              "\"taskStatus\":\"8\",\"names\":[\"Name\",\"Pid\"],\"values\":[[\"a\",\"1\"],[\"b\"]]}\n");
}

}  // namespace
