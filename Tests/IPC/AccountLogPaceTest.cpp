// The pace of the log lines that the refused records of one account leave: the first ones of each
// window, then one line that counts the rest once the window is over; accounts apart.
#include "Base/Common/Util/Logger.h"
#include "CORE/CommunicationSystem/IPC/AccountLogPace.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Korvel::CORE::AccountLogPace;

class AccountLogPaceTest : public ::testing::Test {
protected:
    AccountLogPaceTest() { Korvel::Common::Logger::GetInstance()->SetLogFileName(); }
    std::size_t LeftOutLines(const std::string& account) {
        return Korvel::Testing::FindLogLines(root.LogFile(), "more records of " + account + " were refused in 60 s")
            .size();
    }
    std::size_t Admitted(AccountLogPace& pace, std::optional<std::uint32_t> uid, int records) {
        std::size_t admitted = 0;
        for (int i = 0; i < records; ++i) admitted += pace.Admit(uid) ? 1 : 0;
        return admitted;
    }

    Korvel::Testing::TestRoot root;
};

TEST_F(AccountLogPaceTest, EachAccountLeavesABoundedNumberOfLinesPerWindow) {
    AccountLogPace pace(60s, 3);
    EXPECT_EQ(Admitted(pace, 65534, 1000), 3u);
    // Another account and a sender without a name have budgets of their own.
    EXPECT_EQ(Admitted(pace, 1000, 2), 2u);
    EXPECT_EQ(Admitted(pace, std::nullopt, 5), 3u);
    pace.ReportLeftOut();
    EXPECT_EQ(LeftOutLines("uid 65534"), 0u) << "the window is not over";

    root.clock->Advance(60s);
    pace.ReportLeftOut();
    const auto lines = Korvel::Testing::FindLogLines(root.LogFile(), "more records of uid 65534 were refused in 60 s");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "WRN");
    EXPECT_NE(lines[0].message.find("IPC: 997 more records"), std::string::npos) << lines[0].message;
    EXPECT_EQ(LeftOutLines("an unknown sender"), 1u);
    EXPECT_EQ(LeftOutLines("uid 1000"), 0u) << "nothing was left out";

    // A new window: the budget again; a window that ends without a report is counted at the next record.
    EXPECT_EQ(Admitted(pace, 65534, 5), 3u);
    root.clock->Advance(61s);
    EXPECT_TRUE(pace.Admit(65534));
    EXPECT_EQ(LeftOutLines("uid 65534"), 2u);
    pace.ReportLeftOut();
    EXPECT_EQ(LeftOutLines("uid 65534"), 2u);
}

}  // namespace
