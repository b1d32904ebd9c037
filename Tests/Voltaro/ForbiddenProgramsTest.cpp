#include "Base/Common/DataAccess/Schemas/VoltaroSchema.h"
#include "Modules/VOLTARO/DataAccess/VoltaroDataSource.h"
#include "Modules/VOLTARO/ForbiddenPrograms/ForbiddenProgramsActions.h"
#include "Modules/VOLTARO/ForbiddenPrograms/ForbiddenProgramsSection.h"
#include "Tests/Support/FakeCommunicationSystem.h"
#include "Tests/Voltaro/VoltaroTesting.h"

#include <csignal>

namespace {

using namespace Korvel::Voltaro;
using Korvel::Voltaro::V2::VoltaroDataSource;
using std::chrono::milliseconds;

std::vector<ApplicationInfo> Applications(const std::vector<std::string>& names) {
    std::vector<ApplicationInfo> applications;
    for (const auto& name : names) {
        ApplicationInfo application;
        application.exeFileName = name;
        applications.push_back(application);
    }
    return applications;
}

class ForbiddenProgramsTest : public Korvel::Testing::VoltaroShellFixture {
protected:
    ForbiddenProgramsTest() { EXPECT_TRUE(Korvel::Common::V2::VoltaroSchema::CreateVoltaroTables()); }
    std::string Sql(const std::string& statement) const { return Korvel::Testing::Sqlite3(v2.path, statement); }
    static std::string Tasklist(int pid) {
        return "tasklist /FI \"PID eq " + std::to_string(pid) + "\" /NH /FO \"CSV\"";
    }

    Korvel::Testing::OpenDataBaseV2 v2{root};
    std::shared_ptr<Korvel::Testing::FakeCommunicationSystem> communication =
        std::make_shared<Korvel::Testing::FakeCommunicationSystem>();
    ForbiddenProgramsActions actions{communication};
};

TEST_F(ForbiddenProgramsTest, OnlyPlainNamesBecomePatterns) {
    actions.CreateRegex(Applications({"notepad*", "a*b", "a**", "a", "KoRvEl.exe", "c:x", "a/b", "a\\b", "a?b", "<",
                                      ">", "\"q\".exe", "Game.EXE", "tool.*"}));
    EXPECT_EQ(actions.GetForbiddenPatterns(), (std::vector<std::string>{"notepad.*", "game.exe", "tool.*"}));
    std::vector<std::string> expected;
    for (const std::string refused :
         {"a*b", "a**", "a", "KoRvEl.exe", "c:x", "a/b", "a\\b", "a?b", "<", ">", "\"q\".exe"})
        expected.push_back("Invalid program restriction item " + refused);
    EXPECT_EQ(Messages("Invalid program restriction item "), expected);
    EXPECT_EQ(Levels("Invalid program restriction item a*b"), (std::vector<std::string>{"ERR"}));
}

struct MatchCase {
    std::string name;
    std::string pattern;
    std::string process;
    bool byStem;
    bool matches;
};

class ForbiddenProgramsMatchTest : public ForbiddenProgramsTest, public testing::WithParamInterface<MatchCase> {};

TEST_P(ForbiddenProgramsMatchTest, TheThreeRulesCompareText) {
    actions.CreateRegex(Applications({GetParam().pattern}));
    std::string process = GetParam().process;
    EXPECT_EQ(actions.ProcessMatch(process, GetParam().byStem), GetParam().matches);
    EXPECT_EQ(Sql("SELECT count(*) FROM VOLTARO_TRACK_FORBIDDEN_PROGRAMS"), GetParam().matches ? "1" : "0");
}

INSTANTIATE_TEST_SUITE_P(Rules, ForbiddenProgramsMatchTest,
                         testing::Values(MatchCase{"StarMatchesAnyExtension", "notepad*", "NotePad.exe", false, true},
                                         MatchCase{"StarNeedsTheWholeStem", "notepad*", "notepad2.exe", false, false},
                                         MatchCase{"WholeNameIgnoresCase", "notepad.exe", "NOTEPAD.EXE", false, true},
                                         MatchCase{"WholeNameNeedsTheExtension", "notepad", "notepad.exe", false,
                                                   false},
                                         MatchCase{"StemContainment", "setup.msi", "bigsetup-2.msi", true, true},
                                         MatchCase{"StemContainmentMisses", "setup.msi", "install.msi", true, false},
                                         MatchCase{"EmptyMatchesNothing", "notepad*", "", false, false},
                                         MatchCase{"NoPatternMeansNoMatch", "a", "a", false, false}),
                         [](const testing::TestParamInfo<MatchCase>& info) { return info.param.name; });

TEST_F(ForbiddenProgramsTest, AMatchedProcessIsKilledCountedAndTheUsersAreTold) {
    actions.CreateRegex(Applications({"notepad.exe"}));
    actions.SetMessage("  Not allowed here \n");
    communication->SetUsers({{502, {"bob", 2, "bin/u", 502}}, {501, {"ann", 1, "bin/u", 501}}});
    root.commandRunner->Answer(Tasklist(4242), "\"NOTEPAD.EXE\",\"4242\",\"Console\",\"1\",\"10,000 K\"");

    actions.CompletedCallback(4242);
    EXPECT_EQ(Messages("Catch software event - Kill process pid 4242 - filename notepad.exe").size(), 1u);
    const auto signals = root.processTable->Signals();
    ASSERT_EQ(signals.size(), 2u);
    EXPECT_EQ(signals[0].pid, 4242u);
    EXPECT_EQ(signals[0].signal, SIGTERM);
    EXPECT_EQ(signals[1].signal, SIGKILL);
    EXPECT_EQ(root.sleeper->Sleeps(), (std::vector<milliseconds>{milliseconds(2000)}));
    EXPECT_EQ(VoltaroDataSource::CheckCountForbiddenPrograms("notepad.exe"), 1);
    actions.CompletedCallback(4242);
    EXPECT_EQ(VoltaroDataSource::CheckCountForbiddenPrograms("notepad.exe"), 2);

    const auto sent = communication->IpcSent();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].first, Korvel::Common::IPCMessage(0, 32016, "message", "Not allowed here"));
    EXPECT_EQ(sent[0].second, 501u);
    EXPECT_EQ(sent[1].second, 502u);
    EXPECT_EQ(root.commandRunner->Calls(), (std::vector<std::string>{Tasklist(4242), Tasklist(4242)}));

    EXPECT_EQ(ForbiddenProgramsSection().GetForbiddenProgramsInfo(),
              (std::vector<ForbiddenProgramsTrackInfo>{{"notepad.exe", 2}}));
}

TEST_F(ForbiddenProgramsTest, AnEmptyOrNullMessageIsNotSent) {
    actions.CreateRegex(Applications({"notepad.exe"}));
    communication->SetUsers({{501, {"ann", 1, "bin/u", 501}}});
    root.commandRunner->Answer(Tasklist(7), "\"notepad.exe\",\"7\"");
    for (const std::string message : {"", "null", "  null  "}) {
        actions.SetMessage(message);
        actions.CompletedCallback(7);
    }
    EXPECT_EQ(root.processTable->Signals().size(), 6u);
    EXPECT_EQ(VoltaroDataSource::CheckCountForbiddenPrograms("notepad.exe"), 3);
    EXPECT_TRUE(communication->IpcSent().empty());
}

TEST_F(ForbiddenProgramsTest, AListWithoutALeadingQuoteIsNotChecked) {
    actions.CreateRegex(Applications({"notepad.exe"}));
    root.commandRunner->Answer(Tasklist(8), "INFO: No tasks are running which match the specified criteria.");
    root.commandRunner->Answer(Tasklist(9), "", 127);
    actions.CompletedCallback(8);
    actions.CompletedCallback(9);
    EXPECT_TRUE(root.processTable->Signals().empty());
    EXPECT_EQ(Sql("SELECT count(*) FROM VOLTARO_TRACK_FORBIDDEN_PROGRAMS"), "0");
}

TEST_F(ForbiddenProgramsTest, AStoreThatGivesUpOnTheCountStopsTheKill) {
    actions.CreateRegex(Applications({"notepad.exe"}));
    actions.SetMessage("Not allowed");
    communication->SetUsers({{501, {"ann", 1, "bin/u", 501}}});
    root.commandRunner->Answer(Tasklist(10), "\"notepad.exe\",\"10\"");
    Sql("DROP TABLE VOLTARO_TRACK_FORBIDDEN_PROGRAMS");
    EXPECT_ANY_THROW(actions.CompletedCallback(10));
    EXPECT_TRUE(root.processTable->Signals().empty());
    EXPECT_TRUE(communication->IpcSent().empty());
    // The section reads the same table and gives an empty list after its message.
    EXPECT_TRUE(ForbiddenProgramsSection().GetForbiddenProgramsInfo().empty());
    EXPECT_EQ(Levels("unable GetForbiddenProgramsInfo - "), (std::vector<std::string>{"ERR"}));
}

TEST_F(ForbiddenProgramsTest, AGoneCommunicationSystemRefusesTheObject) {
    std::weak_ptr<Korvel::Common::ICommunicationSystem> gone;
    EXPECT_THROW(ForbiddenProgramsActions{gone}, std::bad_weak_ptr);
}

}  // namespace
