#include "Base/Common/Util/Logger.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

namespace {

using Korvel::Common::Logger;
using Korvel::Testing::FindLogLines;
using Korvel::Testing::TestRoot;
using Korvel::Testing::WriteFile;

class LogRotationTest : public testing::Test {
protected:
    void SetUp() override { Logger::GetInstance()->SetLogNameAndLevel(); }

    std::filesystem::path Copy(int number) const { return root.LogFile().string() + "." + std::to_string(number); }

    // Fills the log file so that the next line of `lineLength` characters brings it to `size` bytes.
    void FillTo(std::uintmax_t size, std::size_t lineLength) {
        WriteFile(root.LogFile(), std::string(size - lineLength - 1, '.'));
    }

    // Fills the log file to the size limit and writes one more line, which rotates the file (a
    // single line longer than the limit would be cut first).
    void Rotate() {
        WriteFile(root.LogFile(), std::string(Logger::MAX_LOG_FILE_SIZE, 'r'));
        Logger::Write(Logger::INF, "rrr", "f", 1, "Rotate");
    }

    TestRoot root;
};

TEST_F(LogRotationTest, RotatesOnlyPastTheLimit) {
    const std::string message = "exact";
    const std::string sample = "[2024-03-05 02:07:09 PM] INF  " + std::string(25, ' ') + " F@1 " + message;
    FillTo(Logger::MAX_LOG_FILE_SIZE, sample.size());
    Logger::Write(Logger::INF, message, "f", 1, "F");
    EXPECT_EQ(std::filesystem::file_size(root.LogFile()), Logger::MAX_LOG_FILE_SIZE);
    EXPECT_FALSE(std::filesystem::exists(Copy(0)));

    Logger::Write(Logger::INF, "x", "f", 1, "F");
    EXPECT_TRUE(std::filesystem::exists(Copy(0)));
    EXPECT_FALSE(std::filesystem::exists(root.LogFile()));
}

TEST_F(LogRotationTest, KeepsElevenNumberedCopiesAndIgnoresOtherNames) {
    WriteFile(root.LogFile().string() + ".abc", "not a copy");
    for (int i = 0; i < 12; ++i) Rotate();
    for (int number = 0; number <= 10; ++number) EXPECT_TRUE(std::filesystem::exists(Copy(number))) << number;
    EXPECT_FALSE(std::filesystem::exists(Copy(11)));
    EXPECT_TRUE(std::filesystem::exists(root.LogFile().string() + ".abc"));
}

TEST_F(LogRotationTest, ShiftsEveryCopyUpByOne) {
    for (int number = 0; number <= 10; ++number) WriteFile(Copy(number), "copy " + std::to_string(number));
    Rotate();
    EXPECT_EQ(Korvel::Testing::ReadFile(Copy(10)), "copy 9");
    EXPECT_EQ(Korvel::Testing::ReadFile(Copy(1)), "copy 0");
    EXPECT_NE(Korvel::Testing::ReadFile(Copy(0)).find(" Rotate@1 rrr"), std::string::npos);
}

TEST_F(LogRotationTest, FailedRenameIsReportedAfterRotation) {
    // With ".0" to ".9" present, ".9" moves onto ".10": a non-empty folder there makes that fail.
    for (int number = 0; number <= 9; ++number) WriteFile(Copy(number), "copy " + std::to_string(number));
    WriteFile(Copy(10).string() + "/blocker", "x");
    Rotate();
    const auto reports = FindLogLines(root.LogFile(), "Unable to rename");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].level, "ERR");
    EXPECT_NE(reports[0].message.find(Copy(9).string() + " to " + Copy(10).string() + " - error "), std::string::npos);
    EXPECT_EQ(Korvel::Testing::ReadFile(Copy(1)), "copy 0");  // the later steps still ran
    EXPECT_NE(Korvel::Testing::ReadFile(Copy(0)).find(" Rotate@1 rrr"), std::string::npos);
}

}  // namespace
