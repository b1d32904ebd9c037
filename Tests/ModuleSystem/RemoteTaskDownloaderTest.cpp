#include "Base/Common/Entities/TaskRequest.h"
#include "Base/Common/ModuleSystem/RemoteTaskDownloader.h"
#include "Base/Common/Security/Base64.h"
#include "Base/Common/Util/Logger.h"
#include "Tests/Support/FakeCommunicationSystem.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>
#include <boost/property_tree/json_parser.hpp>

namespace {

using namespace Korvel::Common;
using Korvel::Testing::FakeCommunicationSystem;
using Korvel::Testing::FindLogLines;
using Korvel::Testing::ReadLogLines;
using Reply = FakeCommunicationSystem::Reply;

std::string Task(unsigned id, unsigned code, const std::string& schedule, const std::string& parameters = "{}",
                 const std::string& extra = "") {
    return "{\"id\":" + std::to_string(id) + extra + ",\"data\":{\"actionCode\":" + std::to_string(code) +
           ",\"applicationCode\":1,\"taskName\":\"T" + std::to_string(id) + "\",\"parameters\":" + parameters +
           ",\"schedule\":" + schedule + "}}";
}

class DownloaderTest : public testing::Test {
protected:
    void SetUp() override {
        Logger::GetInstance()->SetLogNameAndLevel();
        Logger::GetInstance()->SetLogLevel(std::string("7"));
    }

    std::vector<Schedule> Run(std::vector<Reply> replies, const ActionParameters* extra = nullptr) {
        communication->Script(std::move(replies));
        RemoteTaskDownloader downloader(communication, TABULO, mapper, "guid-1", extra);
        return downloader.GetSchedules();
    }

    Korvel::Testing::TestRoot root;
    std::shared_ptr<FakeCommunicationSystem> communication = std::make_shared<FakeCommunicationSystem>();
    RemoteTaskDownloader::ActionMapper mapper = [](unsigned code, const ActionParameters& parameters) {
        ModuleAction action(parameters);
        action.SetActionCode(code);
        action.SetFunction([] { return ActionResponse(); });
        return action;
    };
};

TEST_F(DownloaderTest, EmptyFirstReplyMeansOneRequestAndNoSchedules) {
    for (const std::string ending : {"[]", "{}", "", "null"}) {
        communication = std::make_shared<FakeCommunicationSystem>();
        EXPECT_TRUE(Run({{true, ending}}).empty()) << ending;
        const auto sent = communication->Sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].actionCode, 1u);
        EXPECT_EQ(sent[0].applicationCode, 1u);
        EXPECT_EQ(sent[0].guid, std::optional<std::string>("guid-1"));
        EXPECT_TRUE(sent[0].message.empty());
    }
}

TEST_F(DownloaderTest, TasksOfAReplyBecomeSchedulesInOrder) {
    const auto schedules = Run({{true, "[" + Task(5, 1036, R"({"delay":30})") + "," +
                                           Task(6, 1040, R"({"delay":"30","date":"1700000000999"})") + "]"},
                                {true, "[]"}});
    EXPECT_EQ(communication->Sent().size(), 2u);
    ASSERT_EQ(schedules.size(), 2u);

    EXPECT_EQ(schedules[0].GetActionCode(), 1036u);
    EXPECT_EQ(schedules[0].GetNextExecution(), ActionTimePoint{});
    EXPECT_EQ(schedules[0].GetExpirationSeconds(), 0);
    EXPECT_EQ(schedules[0].GetPeriodSeconds(), 0);
    EXPECT_TRUE(schedules[0].GetFunction());

    EXPECT_EQ(schedules[1].GetActionCode(), 1040u);
    EXPECT_EQ(schedules[1].GetNextExecution().time_since_epoch(), std::chrono::seconds(1700000000));
    EXPECT_EQ(schedules[1].GetExpirationSeconds(), 1800);
    EXPECT_EQ(schedules[1].GetPeriodSeconds(), 0);

    ActionParameters first = schedules[0].GetParameters();
    EXPECT_EQ(first.Get<std::uint32_t>(COMMON_PARAMETER_REQUEST_ID), 5u);
    EXPECT_EQ(first.Get<std::uint32_t>(COMMON_PARAMETER_PRODUCT_CODE), 1u);
    EXPECT_EQ(first.Get<std::string>(COMMON_PARAMETER_TASK_NAME), "T5");
    EXPECT_FALSE(first.Exist(COMMON_PARAMETER_TASK_CREATION_DATE));
}

TEST_F(DownloaderTest, TaskParametersArriveAsWideTextAndTaskFactsWin) {
    const std::string parameters = R"({"path":")" + Base64Encode("/Users/b\xc3\xa9") + R"(","ParameterTaskName":")" +
                                   Base64Encode("spoof") + R"(","bad":")" + Base64Encode("\xff\xfe") + R"(","cut":")" +
                                   Base64Encode(std::string("ab\0cd", 5)) + R"("})";
    ActionParameters extra;
    extra.Set<std::string>("extra", "yes");
    const auto schedules =
        Run({{true, "[" + Task(9, 7, R"({"delay":0})", parameters, R"(,"creationDate":5000,"timestamp":6000)") + "," +
                        Task(10, 7, R"({"delay":0})") + "]"}},
            &extra);
    ASSERT_EQ(schedules.size(), 2u);
    ActionParameters first = schedules[0].GetParameters();
    EXPECT_EQ(first.Get<wxString>("path"), wxString::FromUTF8("/Users/b\xc3\xa9"));
    EXPECT_EQ(first.Get<wxString>("bad"), wxString());
    EXPECT_EQ(first.Get<wxString>("cut"), wxString("ab"));
    EXPECT_EQ(first.Get<std::string>(COMMON_PARAMETER_TASK_NAME), "T9");
    EXPECT_EQ(first.Get<ActionTimePoint>(COMMON_PARAMETER_TASK_CREATION_DATE).time_since_epoch(),
              std::chrono::seconds(5));
    EXPECT_EQ(first.Get<ActionTimePoint>(COMMON_PARAMETER_TASK_TIME_STAMP).time_since_epoch(), std::chrono::seconds(6));
    EXPECT_EQ(first.Get<std::string>("extra"), "yes");
    EXPECT_FALSE(schedules[1].GetParameters().Exist("extra"));
    EXPECT_FALSE(schedules[1].GetParameters().Exist("path"));
}

TEST_F(DownloaderTest, UnreadableTaskIsSkippedWithoutLoggingItsText) {
    const std::string secret = Base64Encode("cipher-of-password");
    const std::string broken = R"({"id":77,"data":{"applicationCode":1,"parameters":{"password":")" + secret +
                               R"("},"schedule":{"delay":1}}})";
    const auto schedules = Run({{true, "[" + broken + "," + Task(78, 1036, R"({"delay":1})") + "]"}});
    ASSERT_EQ(schedules.size(), 1u);
    EXPECT_EQ(schedules[0].GetParameters().Exist(COMMON_PARAMETER_REQUEST_ID), true);
    const auto lines = FindLogLines(root.LogFile(), "Unable to get task for ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "ERR");
    EXPECT_NE(lines[0].message.find("77"), std::string::npos);
    for (const auto& line : ReadLogLines(root.LogFile())) EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

TEST_F(DownloaderTest, EveryReplyIsParsedOnItsOwn) {
    const auto schedules =
        Run({{true, "[" + Task(1, 1, R"({"delay":0})") + "]"},
             {true, "{\"a\":" + Task(2, 2, R"({"delay":0})") + ",\"b\":" + Task(3, 3, R"({"delay":0})") + "}"},
             {true, "[]"}});
    ASSERT_EQ(schedules.size(), 3u);
    EXPECT_EQ(schedules[0].GetActionCode(), 1u);
    EXPECT_EQ(schedules[1].GetActionCode(), 2u);
    EXPECT_EQ(schedules[2].GetActionCode(), 3u);
    EXPECT_EQ(communication->Sent().size(), 3u);
}

TEST_F(DownloaderTest, AServerThatNeverStopsIsAskedAtMostFiftyTimes) {
    std::vector<Reply> endless(80, Reply{true, "[" + Task(1, 1, R"({"delay":0})") + "]"});
    const auto schedules = Run(endless);
    EXPECT_EQ(communication->Sent().size(), RemoteTaskDownloader::MAX_REPLIES);
    EXPECT_EQ(schedules.size(), RemoteTaskDownloader::MAX_REPLIES);
    EXPECT_EQ(FindLogLines(root.LogFile(), "stopped asking after 50 replies")[0].level, "WRN");
}

TEST_F(DownloaderTest, FailuresEndTheFetchAndKeepWhatCameBefore) {
    const std::string one = "[" + Task(1, 1, R"({"delay":0})") + "]";
    EXPECT_EQ(Run({{true, one}, {true, std::nullopt, "connection reset"}}).size(), 1u);
    EXPECT_EQ(FindLogLines(root.LogFile(), "Conserver request exception")[0].level, "ERR");
    EXPECT_EQ(Run({{true, one}, {false, one}}).size(), 1u);
    EXPECT_TRUE(Run({{false, one}}).empty());
    EXPECT_EQ(FindLogLines(root.LogFile(), "Elapsed time getting pending tasks").size(), 4u);
}

TEST_F(DownloaderTest, ReplyThatIsNotJsonThrows) {
    EXPECT_THROW(Run({{true, "[{\"id\":1,"}}), boost::property_tree::json_parser_error);
}

TEST_F(DownloaderTest, EmptyMapperOrNoCommunicationGivesNothing) {
    mapper = nullptr;
    EXPECT_TRUE(Run({{true, "[" + Task(1, 1, R"({"delay":0})") + "]"}}).empty());
    RemoteTaskDownloader none(
        nullptr, TABULO, [](unsigned, const ActionParameters&) { return ModuleAction(); }, "", nullptr);
    EXPECT_TRUE(none.GetSchedules().empty());
}

}  // namespace
