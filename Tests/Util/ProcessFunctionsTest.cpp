#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/ProcessFunctions.h"
#include "Base/Common/Util/ProcessInformation.h"
#include "Base/Common/Util/WxStringFromStdString.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

using Korvel::Common::ProcessInformation;
using Korvel::Testing::FindLogLines;
using Korvel::Testing::TestRoot;

class ProcessFunctionsTest : public testing::Test {
protected:
    void SetUp() override { Korvel::Common::Logger::GetInstance()->SetLogNameAndLevel(); }
    TestRoot root;
};

TEST_F(ProcessFunctionsTest, RunningUserProcessesListsOnlyTheFirst) {
    EXPECT_TRUE(ProcessInformation().GetRunningUserProcesses().empty());

    root.processTable->processes = {{10, "launchd", "/sbin/launchd"},
                                    {20, Korvel::Common::USER_PROCESS_NAME, "/opt/a"},
                                    {30, Korvel::Common::USER_PROCESS_NAME, "/opt/b"}};
    const auto processes = ProcessInformation().GetRunningUserProcesses();
    ASSERT_EQ(processes.size(), 1u);
    EXPECT_EQ(processes[0].processId, 20u);
    EXPECT_EQ(processes[0].processName, "Korvel.Agent.NuclixService.User");
    EXPECT_EQ(ProcessInformation().GetPID("missing"), 0u);
}

TEST_F(ProcessFunctionsTest, UnavailableLookupsThrow) {
    ProcessInformation info;
    EXPECT_THROW(info.GetProcessByName("x"), std::runtime_error);
    EXPECT_THROW(info.GetProcessByPid(1), std::runtime_error);
    EXPECT_THROW(info.GetProcessBySessionId(1), std::runtime_error);
    EXPECT_THROW(info.GetProcessByExecutablePath("x"), std::runtime_error);
    EXPECT_THROW(info.GetProcessInformation("x"), std::runtime_error);
}

TEST_F(ProcessFunctionsTest, GraphicalSessionOwnerIgnoresTheLoginScreen) {
    EXPECT_EQ(GetGraphicalSessionOwner(), nullptr);
    root.consoleSession->user = {{"loginwindow", 0}};
    EXPECT_EQ(GetGraphicalSessionOwner(), nullptr);
    root.consoleSession->user = {{"alice", 501}};
    ASSERT_NE(GetGraphicalSessionOwner(), nullptr);
    EXPECT_EQ(*GetGraphicalSessionOwner(), 501u);
}

TEST_F(ProcessFunctionsTest, KillProcessTerminatesWaitsThenKills) {
    EXPECT_TRUE(KillProcess(999999));
    const auto signals = root.processTable->Signals();
    ASSERT_EQ(signals.size(), 2u);
    EXPECT_EQ(signals[0].signal, SIGTERM);
    EXPECT_EQ(signals[1].signal, SIGKILL);
    EXPECT_EQ(signals[1].pid, 999999u);
    EXPECT_EQ(root.sleeper->Sleeps(), std::vector<std::chrono::milliseconds>{std::chrono::seconds(2)});
}

TEST_F(ProcessFunctionsTest, LookupsReportAbsence) {
    EXPECT_EQ(GetPath(77), nullptr);
    EXPECT_EQ(FindLogLines(root.LogFile(), "Unable to get path for pid 77").size(), 1u);

    root.userDirectory->effectiveUid = 1234;
    EXPECT_EQ(GetUserNameFromId(0), nullptr);
    EXPECT_EQ(FindLogLines(root.LogFile(), "User name not found").size(), 1u);

    root.userDirectory->users.push_back({"bob", 1234, 1234, "/home/bob"});
    ASSERT_NE(GetUserNameFromId(0), nullptr);
    EXPECT_EQ(*GetUserNameFromId(0), "bob");
}

TEST_F(ProcessFunctionsTest, SmallFacts) {
    EXPECT_EQ(GetPID(), 4242u);
    EXPECT_EQ(GetSID(), 4200u);
    EXPECT_TRUE(GetOpenedSessions().empty());
    EXPECT_EQ(GetExecutableDirectory(), root.Bin());
    const std::string withZero("a\0b", 3);
    EXPECT_EQ(AssignBufferData(withZero), withZero);
    EXPECT_EQ(ToUtf8(std::string("x")), "x");
    const std::string named = "caf\xc3\xa9";
    EXPECT_EQ(ToUtf8(named), named);  // not through wxString and the C locale
    EXPECT_EQ(GetPathPowershell(), "");
}

TEST(WxStringFromStdString, DecodesUtf8OrTakesBytes) {
    EXPECT_TRUE(WxStringFromStdString("").empty());
    EXPECT_EQ(WxStringFromStdString("caf\xc3\xa9"), wxString(L"caf\u00e9"));
    const wxString bytes = WxStringFromStdString(
        "a\xff"
        "b");
    ASSERT_EQ(bytes.length(), 3u);
    EXPECT_EQ(static_cast<int>(bytes[1].GetValue()), 0xff);
}

}  // namespace
