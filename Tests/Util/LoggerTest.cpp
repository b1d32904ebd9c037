#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/ProgramExit.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/SmallFileSystem.h"
#include "Tests/Support/TestCaseName.h"
#include "Tests/Support/TestRoot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

using Korvel::Common::Logger;
using Korvel::Testing::FindLogLines;
using Korvel::Testing::ParseLogLine;
using Korvel::Testing::ReadFile;
using Korvel::Testing::ReadLogLines;
using Korvel::Testing::TestRoot;
using Korvel::Testing::WriteFile;
using testing::HasSubstr;

constexpr std::size_t MAX_LINE_SIZE = 64 * 1024;  // the logger's longest line

class LoggerTest : public testing::Test {
protected:
    void SetUp() override {
        logger = Logger::GetInstance();
        logger->RegisterThreadName(std::this_thread::get_id(), "MAIN");
        logger->SetLogNameAndLevel();
    }

    void SetLevelFile(const std::string& content) {
        WriteFile(root.ServiceDir("logs") / "LogLevel.log", content);
        logger->ResetLogLevel();
    }

    std::vector<std::string> Lines() const { return ReadLogLines(root.LogFile()); }

    TestRoot root;
    Logger* logger = nullptr;
};

TEST_F(LoggerTest, LineCarriesTheAgentFormat) {
    // 2024-03-05 14:07:09 UTC
    root.clock->Set(std::chrono::system_clock::time_point{std::chrono::seconds(1709647629)});
    Logger::Write(Logger::INF, "Log level set to: 4", "file.cpp", 176, "FirstMessage");

    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[2024-03-05 02:07:09 PM] INF  TH:MAIN                   FirstMessage@176 Log level set to: 4");
    EXPECT_TRUE(ParseLogLine(lines[0]).has_value());
}

TEST_F(LoggerTest, FirstStartWritesTheLevelFile) {
    EXPECT_EQ(ReadFile(root.ServiceDir("logs") / "LogLevel.log"), "4\n");
    EXPECT_EQ(logger->GetLogLevel(), 4);
}

TEST_F(LoggerTest, MessagesAboveTheConfiguredLevelAreDropped) {
    KLOG_DBG("hidden");
    KLOG_INF("shown");
    SetLevelFile("0\n");
    KLOG_FAT("silenced");
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("shown"));
}

struct LevelFileCase {
    std::string content;
    int level;
    std::string message;  // expected ERR message, empty for none
};

class LevelFileTest : public LoggerTest, public testing::WithParamInterface<LevelFileCase> {};

TEST_P(LevelFileTest, AppliesOrReportsTheLevelText) {
    const auto& param = GetParam();
    SetLevelFile(param.content);
    EXPECT_EQ(logger->GetLogLevel(), param.level);
    const auto errors = FindLogLines(root.LogFile(), "og level value");
    if (param.message.empty()) {
        EXPECT_TRUE(errors.empty());
    } else {
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].level, "ERR");
        EXPECT_THAT(errors[0].message, HasSubstr(param.message));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LevelFileTest,
    testing::Values(
        LevelFileCase{" 6 \n", 6, ""}, LevelFileCase{"8", 8, ""}, LevelFileCase{"0\n", 0, ""},
        LevelFileCase{"9", 4, "Log level value out of range: 9"},
        LevelFileCase{"-1", 4, "Log level value out of range: -1"},
        LevelFileCase{"6x", 4, "Invalid log level value: 6x. Error: ExtraCharacters. Using default level: (4)"},
        LevelFileCase{"abc\n", 4, "Invalid log level value: abc. Error: InvalidFormat. Using default level: (4)"},
        LevelFileCase{"", 4, "Invalid log level value: . Error: InvalidFormat. Using default level: (4)"}),
    [](const auto& info) { return Korvel::Testing::TestCaseName(info.index, info.param.content); });

TEST_F(LoggerTest, DebugLevelPadsTo150AndDetailLevelAddsTheSourceFirst) {
    SetLevelFile("5");
    Logger::Write(Logger::DBG, "short", "src/A.cpp", 7, "F");
    Logger::Write(Logger::DBG, std::string(200, 'x'), "src/A.cpp", 8, "F");
    SetLevelFile("7");
    Logger::Write(Logger::DET, "detail", "src/A.cpp", 9, "F");

    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 150u);
    EXPECT_EQ(lines[0].back(), ' ');
    EXPECT_EQ(lines[1].substr(lines[1].size() - 10), std::string(10, 'x'));  // long line: no padding
    const auto detail = lines[2].find("detail in src/A.cpp@9");
    ASSERT_NE(detail, std::string::npos);
    EXPECT_EQ(lines[2].size(), 150u + std::string(" in src/A.cpp@9").size());
}

TEST_F(LoggerTest, FunctionTextDropsTopNamespaceAndCutsLambdas) {
    Logger::Write(Logger::INF, "m", "f", 3, "Korvel::Common::Korvel::Run");
    Logger::Write(Logger::INF, "m", "f", 4, "Outer()::<lambda(int)>::operator()");
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(ParseLogLine(lines[0])->function, "Common::Run@3");
    EXPECT_EQ(ParseLogLine(lines[1])->function, "Outer()::<lambda@4");
}

TEST_F(LoggerTest, ThreadFieldWidensForLongNamesAndAlignsLaterLines) {
    std::thread([] { KLOG_INF("unregistered"); }).join();
    std::thread([this] {
        logger->RegisterThreadName(std::this_thread::get_id(), "A-VERY-LONG-THREAD-NAME-1");
        KLOG_INF("long");
    }).join();
    KLOG_INF("after");

    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(ParseLogLine(lines[0])->thread, "TH:1A2Bh" + std::string(17, ' '));
    EXPECT_EQ(ParseLogLine(lines[1])->thread, "TH:A-VERY-LONG-THREAD-NAME-1");
    EXPECT_EQ(ParseLogLine(lines[2])->thread, "TH:MAIN" + std::string(21, ' '));
}

TEST_F(LoggerTest, WideAndFormattedValuesAreWrittenAsText) {
    KLOG_INF(std::wstring(L"caf\u00e9"));
    KLOG_INF(42);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], testing::EndsWith(" caf\xc3\xa9"));
    EXPECT_THAT(lines[1], testing::EndsWith(" 42"));
}

TEST_F(LoggerTest, UnopenableFileQueuesLinesUntilItOpensAgain) {
    std::filesystem::remove(root.LogFile());
    std::filesystem::create_directory(root.LogFile());  // a folder where the file must be
    for (std::size_t i = 0; i < Logger::MAX_REMAINING_MESSAGES; ++i) KLOG_INF("queued " + std::to_string(i));
    KLOG_INF("dropped");
    std::filesystem::remove(root.LogFile());
    KLOG_INF("fresh");

    // The flushed queue is larger than the size limit: it was rotated to ".0" at once.
    auto lines = ReadLogLines(root.LogFile().string() + ".0");
    const auto current = Lines();
    lines.insert(lines.end(), current.begin(), current.end());
    ASSERT_EQ(lines.size(), Logger::MAX_REMAINING_MESSAGES + 2);
    EXPECT_THAT(lines.front(), HasSubstr("queued 0"));
    EXPECT_THAT(lines[Logger::MAX_REMAINING_MESSAGES - 1], HasSubstr("queued 49999"));
    EXPECT_EQ(lines[Logger::MAX_REMAINING_MESSAGES], Logger::LOSING_MESSAGES_MARKER);
    EXPECT_THAT(lines.back(), HasSubstr("fresh"));
}

TEST(LoggerOnAFullDisk, ALineTheFileCannotTakeGoesToStandardErrorAndTheNextLineCountsTheLost) {
    TestRoot root;
    Korvel::Testing::SmallFileSystem logs(root.ServiceDir("logs"), 1024 * 1024);
    Logger* logger = Logger::GetInstance();
    logger->SetLogNameAndLevel();
    KLOG_INF("before the disk filled");
    logs.Fill();
    // Longer than a page, so that no line fits in what is left of the file's last page.
    const std::string padding(6000, 'p');
    testing::internal::CaptureStderr();
    KLOG_INF("lost one " + padding);
    KLOG_INF("lost two " + padding);
    const std::string standardError = testing::internal::GetCapturedStderr();
    logs.Free();
    KLOG_INF("after the space came back");

    EXPECT_THAT(standardError, HasSubstr("lost one " + padding));
    EXPECT_THAT(standardError, HasSubstr("lost two " + padding));
    const auto lines = ReadLogLines(root.LogFile());
    const auto after = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("after the space came back") != std::string::npos;
    });
    ASSERT_NE(after, lines.end());
    ASSERT_NE(after, lines.begin());
    EXPECT_EQ(*(after - 1),
              "==============2 lines could not be written to this file; they went to standard error=================");
    for (const auto& line : lines) EXPECT_EQ(line.find("lost "), std::string::npos) << "no piece of a lost line";
    EXPECT_NE(std::find_if(lines.begin(), after,
                           [](const std::string& line) { return line.find("before the disk filled") != line.npos; }),
              after);
}

TEST_F(LoggerTest, LogFilesAreOwnerOnly) {
    const auto modeOf = [](const std::filesystem::path& file) {
        return std::filesystem::status(file).permissions() & std::filesystem::perms::mask;
    };
    KLOG_INF("first");
    EXPECT_EQ(modeOf(root.LogFile()), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // A file an older version left readable by everyone is narrowed at the next line.
    std::filesystem::permissions(root.LogFile(), std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    KLOG_INF("second");
    EXPECT_EQ(modeOf(root.LogFile()), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(LoggerTest, LongLinesAreCutAndSayHowMuchWasLeftOut) {
    struct Case {
        std::size_t size;
        bool cut;
    };
    const std::string head = "payload ";
    for (const Case& c :
         {Case{1000, false}, Case{MAX_LINE_SIZE - 200, false}, Case{MAX_LINE_SIZE + 1, true}, Case{10u << 20, true}}) {
        std::filesystem::remove(root.LogFile());
        KLOG_ERR(head + std::string(c.size, '#'));
        const auto lines = Lines();
        ASSERT_EQ(lines.size(), 1u) << c.size;
        const auto parsed = ParseLogLine(lines[0]);
        ASSERT_TRUE(parsed) << c.size;
        const auto digits = static_cast<std::size_t>(std::count(lines[0].begin(), lines[0].end(), '#'));
        if (!c.cut) {
            EXPECT_EQ(digits, c.size);
            continue;
        }
        EXPECT_LE(lines[0].size(), MAX_LINE_SIZE) << c.size;
        // The note gives the bytes left out: together with the digits kept they make the message.
        const auto at = lines[0].find(" ... [line cut: ");
        ASSERT_NE(at, std::string::npos) << c.size;
        const std::size_t leftOut = std::stoull(lines[0].substr(at + 16));
        EXPECT_EQ(digits + leftOut, c.size) << c.size;
        EXPECT_THAT(lines[0], testing::EndsWith(" bytes left out]"));
    }
    // A cut never splits a UTF-8 sequence.
    std::filesystem::remove(root.LogFile());
    std::string accents;
    while (accents.size() < 2 * MAX_LINE_SIZE) accents += "\xc3\xa9";
    KLOG_ERR(accents);
    const auto line = Lines().at(0);
    const auto at = line.find(" ... [line cut: ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(static_cast<unsigned char>(line[at - 2]), 0xC3);
    EXPECT_EQ(static_cast<unsigned char>(line[at - 1]), 0xA9);
}

TEST(LoggerWithoutPath, WriteBeforeThePathIsSetLandsLater) {
    TestRoot root;
    KLOG_INF("too early");
    Logger::GetInstance()->SetLogNameAndLevel();
    KLOG_INF("on time");
    const auto lines = ReadLogLines(root.LogFile());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], HasSubstr("too early"));
}

TEST_F(LoggerTest, SetModeTwiceThrowsAndDeleteLoggerStartsAFreshInstance) {
    logger->SetMode(false);
    EXPECT_THROW(
        {
            try {
                logger->SetMode(false);
            } catch (const std::logic_error& error) {
                EXPECT_STREQ(error.what(), "Already set Logger mode");
                throw;
            }
        },
        std::logic_error);

    SetLevelFile("6");
    DeleteLogger();
    Logger* fresh = Logger::GetInstance();
    EXPECT_EQ(fresh->GetLogLevel(), 4);
    EXPECT_EQ(fresh->GetCurrentLogFile(), root.LogFile());
    EXPECT_NO_THROW(fresh->SetMode(false));
}

TEST_F(LoggerTest, FinallyWritesTheLastMessage) {
    Finally("Normal exit");
    const auto content = ReadFile(root.LogFile());
    EXPECT_THAT(content, HasSubstr("Normal exit. Last message.\n" + std::string(150, '-') + "\n"));
}

// The exit path: threads still log while the last message is written. The last line stays last,
// and a thread that still holds the instance it took before never writes through freed memory.
TEST_F(LoggerTest, FinallyKeepsTheLastLineLastWhileOtherThreadsWrite) {
    std::atomic<bool> finished{false};
    std::atomic<int> written{0};
    std::vector<std::thread> writers;
    for (int index = 0; index < 4; ++index)
        writers.emplace_back([&, index] {
            Logger* held = Logger::GetInstance();
            for (int count = 0; !finished.load(); ++count) {
                KLOG_INF("writer " + std::to_string(index) + " line " + std::to_string(count));
                held->WriteInternal(Logger::INF, "held line", __FILE__, __LINE__, __func__);
                ++written;
            }
        });
    while (written.load() < 200) std::this_thread::yield();
    Finally("Normal exit");
    const int atClose = written.load();
    while (written.load() < atClose + 200) std::this_thread::yield();
    finished = true;
    for (auto& writer : writers) writer.join();
    KLOG_INF("after the end");

    const std::string last = "Normal exit. Last message.\n" + std::string(150, '-') + "\n";
    const auto content = ReadFile(root.LogFile());
    ASSERT_GE(content.size(), last.size());
    EXPECT_EQ(content.substr(content.size() - last.size()), last);
    EXPECT_EQ(content.find("Normal exit. Last message."), content.rfind("Normal exit. Last message."));
    EXPECT_TRUE(Logger::IsClosed());
}

TEST_F(LoggerTest, UserModeLogsUnderHome) {
    DeleteLogger();
    Logger::ResetProcessState();
    Logger* user = Logger::GetInstance();
    user->SetMode(true);
    user->SetLogNameAndLevel();
    EXPECT_EQ(user->GetCurrentLogFile(), root.Home() / "Korvel" / "Korvel AGENT 9" / "logs" / "Korvel.Agent.log");
}

TEST_F(LoggerTest, ResetLogLevelFileRestoresFourAndRemovesUserLevelFiles) {
    SetLevelFile("7");
    const auto userLevel = root.Root() / "home" / "bob" / "Korvel" / "Korvel AGENT 9" / "logs" / "LogLevel.log";
    WriteFile(userLevel, "6\n");
    logger->ResetLogLevelFile();
    EXPECT_EQ(logger->GetLogLevel(), 4);
    EXPECT_EQ(ReadFile(root.ServiceDir("logs") / "LogLevel.log"), "4\n");
    EXPECT_FALSE(std::filesystem::exists(userLevel));
}

TEST_F(LoggerTest, InformationBlockDumpsTheConfigurationFile) {
    WriteFile(root.Bin() / "agent.config", "<Configuration>\n<profile id=\"7\"/>\n</Configuration>\n");
    const std::string info = logger->GetLogInfo();
    EXPECT_THAT(info, HasSubstr("\r\n INFO_PRODUCT \t\t Korvel Agent 9.25.2.2"));
    EXPECT_THAT(info, HasSubstr("\r\n MAX_LOG_FILE_SIZE \t\t 1000 [Kbytes]"));
    EXPECT_THAT(info, HasSubstr("\r\n MAX_LOG_FILES \t\t\t 10"));
    EXPECT_THAT(info, HasSubstr(" CONFIGURATION DUMP <Configuration> <profile id=\"7\"/> </Configuration> \r\n"));
}

TEST_F(LoggerTest, InformationBlockMasksTheProxyPasswordAndLeavesAnEncryptedFileOut) {
    WriteFile(
        root.Bin() / "agent.config",
        "<Configuration><proxy proxyPassword=\"s3cret\"/><proxyPassword>s3cret</proxyPassword></Configuration>\n");
    std::string info = logger->GetLogInfo();
    EXPECT_THAT(info, HasSubstr("<proxy proxyPassword=\"****\"/><proxyPassword>****</proxyPassword>"));
    EXPECT_THAT(info, Not(HasSubstr("s3cret")));

    WriteFile(root.Bin() / "agent.config", std::string("\x8f\x01\x00<Configuration>\x07", 19));
    info = logger->GetLogInfo();
    EXPECT_THAT(info, HasSubstr(" CONFIGURATION DUMP \r\n"));
    EXPECT_THAT(info, Not(HasSubstr("Configuration>")));
}

TEST(LoggerBanner, CentresTheText) {
    const std::string rule(150, '=');
    EXPECT_EQ(Logger::CenteredMessage(std::string(20, 'a')),
              "\n" + rule + "\n" + std::string(65, ' ') + std::string(20, 'a') + std::string(65, ' ') + "\n" + rule);
    EXPECT_EQ(Logger::CenteredMessage(std::string(151, 'b')), "\n" + rule + "\n" + std::string(151, 'b') + "\n" + rule);
}

}  // namespace
