#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/OutboxChain.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

namespace {

using Korvel::Testing::FindLogLines;
using Korvel::Testing::ReadFile;
using Korvel::Testing::TestRoot;
using Korvel::Testing::WriteFile;
namespace fs = std::filesystem;

class OutboxTest : public testing::Test {
protected:
    void SetUp() override {
        Korvel::Common::Logger::GetInstance()->SetLogNameAndLevel();
        root.clock->Set(std::chrono::system_clock::time_point{std::chrono::seconds(T)});
    }

    fs::path Temp(const std::string& name) const { return root.ServiceDir("temp") / name; }
    fs::path Out(const std::string& name) const { return root.ServiceDir("out") / name; }

    static constexpr long long T = 1700000000;
    TestRoot root;
};

TEST_F(OutboxTest, NamesCarryTimeFlagAndExtension) {
    struct Case {
        std::string file;
        std::optional<bool> incremental;
        std::string arrives;
    };
    const std::vector<Case> cases{
        {"a.jsontabulo", std::nullopt, "a.jsontabulo-1700000000.jsontabulo"},
        {"b.jsontabulo", false, "b.jsontabulo-1700000000.jsontabulo"},
        {"HOST.jsontabulo", true, "HOST.jsontabulo-1700000000-incremental.jsontabulo"},
        {"name", std::nullopt, "name-1700000000"},
        {"list.jsonfilrex", std::nullopt, "list.jsonfilrex-1700000000.jsonfilrex"},
    };
    for (const auto& c : cases) {
        WriteFile(Temp(c.file), "doc " + c.file);
        EXPECT_TRUE(MoveToOutbox(Temp(c.file), c.incremental)) << c.file;
        EXPECT_EQ(ReadFile(Out(c.arrives)), "doc " + c.file) << c.file;
        EXPECT_FALSE(fs::exists(Temp(c.file)));
    }
}

TEST_F(OutboxTest, InventoryDocumentsLeaveADiagnosisCopy) {
    WriteFile(Temp("a.jsontabulo"), "tabulo");
    WriteFile(Temp("m.jsonmeterix"), "meterix");
    WriteFile(Temp("o.jsonfilrex"), "filrex");
    ASSERT_TRUE(MoveToOutbox(Temp("a.jsontabulo")));
    ASSERT_TRUE(MoveToOutbox(Temp("m.jsonmeterix")));
    ASSERT_TRUE(MoveToOutbox(Temp("o.jsonfilrex")));
    EXPECT_EQ(ReadFile(Temp("Diagnosis/a.jsontabulo-1700000000.jsontabulo")), "tabulo");
    EXPECT_EQ(ReadFile(Temp("MeterixInventories/m.jsonmeterix-1700000000.jsonmeterix")), "meterix");
    EXPECT_EQ(std::distance(fs::directory_iterator(root.ServiceDir("temp")), fs::directory_iterator{}), 2);
}

TEST_F(OutboxTest, ExistingBackupIsKeptAndTheMoveStillSucceeds) {
    WriteFile(Temp("Diagnosis/a.jsontabulo-1700000000.jsontabulo"), "older");
    WriteFile(Temp("a.jsontabulo"), "newer");
    EXPECT_TRUE(MoveToOutbox(Temp("a.jsontabulo")));
    EXPECT_EQ(ReadFile(Temp("Diagnosis/a.jsontabulo-1700000000.jsontabulo")), "older");
    EXPECT_EQ(ReadFile(Out("a.jsontabulo-1700000000.jsontabulo")), "newer");
    EXPECT_EQ(FindLogLines(root.LogFile(), "error moving the file").size(), 1u);
}

TEST_F(OutboxTest, SameNameInOneSecondTakesTheNextFreeSecond) {
    for (const std::string content : {"first", "second", "third"}) {
        WriteFile(Temp("r.log"), content);
        ASSERT_TRUE(MoveToOutbox(Temp("r.log")));
    }
    EXPECT_EQ(ReadFile(Out("r.log-1700000000.log")), "first");
    EXPECT_EQ(ReadFile(Out("r.log-1700000001.log")), "second");
    EXPECT_EQ(ReadFile(Out("r.log-1700000002.log")), "third");
}

TEST_F(OutboxTest, FailedMoveLeavesTheFileInPlace) {
    EXPECT_FALSE(MoveToOutbox(Temp("missing.log")));
    EXPECT_EQ(FindLogLines(root.LogFile(), " error moving the file: missing.log the error was: ").size(), 1u);
}

TEST_F(OutboxTest, CopyFileToDestinationReplacesOrReports) {
    WriteFile(Temp("src"), "new");
    WriteFile(Temp("dst"), "old");
    EXPECT_TRUE(CopyFileToDestination(Temp("src"), Temp("dst")));
    EXPECT_EQ(ReadFile(Temp("dst")), "new");
    EXPECT_FALSE(CopyFileToDestination(Temp("nothing"), Temp("dst")));
    EXPECT_EQ(FindLogLines(root.LogFile(), "Error copying file: ").size(), 1u);
}

}  // namespace
