#include "Base/Common/Outbox/AgentEncryptFile.h"
#include "Base/Common/Outbox/InventoryBase.h"
#include "Base/Common/Outbox/OutboxChain.h"
#include "Base/Common/Security/Encryption.h"
#include "Base/Common/Util/Logger.h"

#include <boost/property_tree/ptree.hpp>
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/OpensslDecrypt.h"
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
    // The caller learns the name the file took.
    WriteFile(Temp("r.log"), "fourth");
    EXPECT_EQ(MoveIntoOutbox(Temp("r.log")), std::optional<fs::path>(Out("r.log-1700000003.log")));
}

TEST_F(OutboxTest, FailedMoveLeavesTheFileInPlace) {
    EXPECT_EQ(MoveIntoOutbox(Temp("missing.log")), std::nullopt);
    EXPECT_FALSE(MoveToOutbox(Temp("missing.log")));
    EXPECT_EQ(FindLogLines(root.LogFile(), " error moving the file: missing.log the error was: ").size(), 2u);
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

namespace {

class CompressFileTest : public OutboxTest {
protected:
    void SetUp() override {
        OutboxTest::SetUp();
        root.UseHostCommandRunner();
    }
    // Runs an outside tool on the archive and returns what it printed.
    std::string Tool(const std::string& line) {
        return Korvel::Common::Platform::CommandRunner().RunShell(line).output;
    }
};

TEST_F(CompressFileTest, OneDeflatedEntryNamedAfterTheFile) {
    std::string content;
    for (int i = 0; i < 20000; ++i) content.push_back(static_cast<char>('a' + i * 7 % 26));
    WriteFile(Temp("HOST.jsontabulo"), content);
    ASSERT_TRUE(CompressFile(Temp("HOST.jsontabulo"), Temp("HOST.zip")));

    const std::string archive = Temp("HOST.zip").string();
    EXPECT_EQ(Tool("unzip -Z1 '" + archive + "'"), "HOST.jsontabulo\n");
    EXPECT_EQ(Tool("unzip -p '" + archive + "' HOST.jsontabulo"), content);
    EXPECT_EQ(Tool("python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                   "i = z.infolist()[0]; print(i.compress_type, i.date_time, len(i.extra), z.testzip())' '" +
                   archive + "'"),
              "8 (1980, 1, 0, 0, 0, 0) 0 None\n");
}

TEST_F(CompressFileTest, EmptyFileAndOldArchive) {
    WriteFile(Temp("empty.txt"), "");
    WriteFile(Temp("empty.zip"), "old archive");
    fs::permissions(Temp("empty.zip"), fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    ASSERT_TRUE(CompressFile(Temp("empty.txt"), Temp("empty.zip")));
    EXPECT_EQ(Tool("unzip -Z1 '" + Temp("empty.zip").string() + "'"), "empty.txt\n");
    EXPECT_EQ(Tool("unzip -p '" + Temp("empty.zip").string() + "' | wc -c"), "0\n");
}

// The archive holds the document in the clear: a new one, and one that replaces an archive that
// others could read, is readable by its owner only.
TEST_F(CompressFileTest, TheArchiveIsReadableByItsOwnerOnly) {
    WriteFile(Temp("doc.jsontabulo"), "{\"guid\":\"secret\"}");
    ASSERT_TRUE(CompressFile(Temp("doc.jsontabulo"), Temp("doc.zip")));
    EXPECT_EQ(fs::status(Temp("doc.zip")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(Temp("doc.zip"), fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    ASSERT_TRUE(CompressFile(Temp("doc.jsontabulo"), Temp("doc.zip")));
    EXPECT_EQ(fs::status(Temp("doc.zip")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Tool("unzip -p '" + Temp("doc.zip").string() + "' doc.jsontabulo"), "{\"guid\":\"secret\"}");
}

TEST_F(CompressFileTest, MissingSourceOrStuckArchiveFails) {
    EXPECT_FALSE(CompressFile(Temp("missing"), Temp("missing.zip")));
    EXPECT_FALSE(fs::exists(Temp("missing.zip")));
    EXPECT_EQ(FindLogLines(root.LogFile(), "Unable to compress file, the input file doesn't exist ").size(), 1u);

    // A non-empty folder where the archive must go cannot be deleted: the step gives up.
    WriteFile(Temp("doc"), "x");
    WriteFile(Temp("doc.zip/inside"), "y");
    EXPECT_FALSE(CompressFile(Temp("doc"), Temp("doc.zip")));
    EXPECT_EQ(root.sleeper->Sleeps().size(), 10u);
    EXPECT_EQ(FindLogLines(root.LogFile(), "after 10 tries").size(), 1u);
}

}  // namespace

namespace {

TEST_F(CompressFileTest, TheWholeChainCanBeUndoneByOutsideTools) {
    WriteFile(Temp("HOST.jsontabulo"), R"({"inventory":true})");
    ASSERT_TRUE(CompressFile(Temp("HOST.jsontabulo"), Temp("HOST.zip")));
    ASSERT_TRUE(AgentEncryptFile(Temp("HOST.zip"), Temp("HOST.jsontabulo")));
    ASSERT_TRUE(MoveToOutbox(Temp("HOST.jsontabulo"), true));
    const auto outbox = Out("HOST.jsontabulo-1700000000-incremental.jsontabulo");
    ASSERT_TRUE(fs::exists(outbox));

    const std::string archive = (root.Root() / "undone.zip").string();
    ASSERT_EQ(Korvel::Testing::DecryptWithOpenssl(outbox, archive), 0);
    EXPECT_EQ(Tool("unzip -Z1 '" + archive + "'"), "HOST.jsontabulo\n");
    EXPECT_EQ(Tool("unzip -p '" + archive + "'"), R"({"inventory":true})");
}

}  // namespace

namespace {

std::string DecryptedArchiveEntry(const fs::path& encrypted, const fs::path& work) {
    const auto archive = work / "decrypted.zip";
    EXPECT_TRUE(Korvel::Common::Encryption::DecryptFile(wxString::FromUTF8(encrypted.string()),
                                                        wxString::FromUTF8(archive.string())));
    return Korvel::Common::Platform::CommandRunner()
        .RunShell("unzip -Z1 '" + archive.string() + "' && unzip -p '" + archive.string() + "'")
        .output;
}

TEST_F(CompressFileTest, WriteInventoryFileLeavesTheEncryptedArchiveOfTheXml) {
    boost::property_tree::ptree tree;
    tree.put("inventory.host", "mac-1");
    const std::string target = (root.Root() / "reports" / "inv.xml").string();
    ASSERT_TRUE(WriteInventoryFile(std::string(target), tree));
    EXPECT_EQ(DecryptedArchiveEntry(target, root.Root()),
              "inv.xml\n<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<inventory><host>mac-1</host></inventory>");
    EXPECT_FALSE(fs::exists(target + ".zip"));
    EXPECT_FALSE(fs::exists(target + ".zip.korvelsecure"));
}

class JsonInventory : public Korvel::Common::InventoryBase {
public:
    using InventoryBase::InventoryBase;

protected:
    void Prepare() override {}
    void WriteDocument(std::ostream& out, boost::property_tree::ptree&& tree) override {
        out << R"({"host":")" << tree.get<std::string>("host") << R"("})";
    }
};

TEST_F(CompressFileTest, InventoryBaseRunsTheChainAndAnnouncesTheOutFile) {
    root.UseHostCommandRunner();
    std::vector<fs::path> announced;
    {
        JsonInventory inventory(ProductCodes::TABULO, [&](fs::path&& file) { announced.push_back(file); });
        boost::property_tree::ptree tree;
        tree.put("host", "mac-1");
        ASSERT_TRUE(inventory.Write(std::move(tree)));
        EXPECT_EQ(inventory.OutFile().extension(), ".tabulo");
        EXPECT_EQ(inventory.OutFile().parent_path(), root.ServiceDir("out"));
    }
    ASSERT_EQ(announced.size(), 1u);
    const std::string entry = DecryptedArchiveEntry(announced[0], root.Root());
    EXPECT_NE(entry.find(R"({"host":"mac-1"})"), std::string::npos);
    EXPECT_NE(entry.find("1700000000.tabulo\n"), std::string::npos);
    // Only the out file is left; the temporary document, archive and cipher text are gone.
    EXPECT_TRUE(fs::is_empty(root.ServiceDir("temp")));
    EXPECT_EQ(FindLogLines(root.LogFile(), "Inventory temp files have been deleted").size(), 1u);
}

}  // namespace
