#include "Base/Common/DataAccess/JSON.h"
#include "Base/Common/Platform/Host/HostCommandRunner.h"
#include "Base/Common/Security/Encryption.h"
#include "Modules/TABULO/FILREX/Data/FilrexDataSource.h"
#include "Modules/TABULO/FILREX/FilrexPrinter.h"
#include "Tests/Tabulo/FilrexTesting.h"
#include "Tests/Tabulo/TabuloTesting.h"

#include <fstream>

namespace {

namespace fs = std::filesystem;
using Korvel::Tabulo::V2::FilrexDataSource;
using Korvel::Tabulo::V2::FilrexPrinter;
using Korvel::Testing::BufferOf;
using Korvel::Testing::FoundFile;

class FilrexPrinterTest : public Korvel::Testing::TabuloFixture {
protected:
    FilrexPrinterTest() { root.commandRunner->Answer("scutil --get ComputerName", "H\n"); }

    static std::string Run(const std::string& program, const std::vector<std::string>& arguments) {
        Korvel::Common::Platform::Host::HostCommandRunner runner;
        return runner.Run({program, arguments, std::nullopt, std::nullopt}, std::chrono::seconds(30)).output;
    }
    // The document inside an encrypted answer: decrypted with the test material, then unzipped.
    std::string Opened(const std::string& encrypted) {
        const fs::path archive = root.Root() / "opened.zip";
        EXPECT_TRUE(Korvel::Common::Encryption::DecryptFile(wxString::FromUTF8(encrypted),
                                                            wxString::FromUTF8(archive.string())));
        EXPECT_EQ(Run("unzip", {"-Z1", archive.string()}), "H.filrex\n");
        return Run("unzip", {"-p", archive.string(), "H.filrex"});
    }
    fs::path Temp(const std::string& name) const { return root.ServiceDir("temp") / name; }
    std::string Document(bool incremental) {
        FilrexPrinter printer;
        const std::string path = printer.GenerateJSON("guid-1", incremental);
        EXPECT_EQ(printer.GetOutcome(), FilrexPrinter::Outcome::Written);
        EXPECT_EQ(path, Temp("H.filrex.jsonfilrex").string());
        return path.empty() ? std::string() : Opened(path);
    }
    static std::string Paths(const std::string& text) { return json::JSON::Load(text)["paths"].strUgly(); }
};

TEST_F(FilrexPrinterTest, ACompleteDocumentIsWhatPythonWritesForTheSameValue) {
    ASSERT_TRUE(
        FilrexDataSource::SaveBuffer(BufferOf({{"/a/quote\"tab\t.txt", 0, 1},
                                               {"/a/caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80.txt", -1, 2},
                                               {"/b/back\\slash\nline.txt", 1700000000000, 3},
                                               {"/a/prog.exe", 5, 4, "Prod", "1.2", "Desc", "Maker", "1.2.3", true},
                                               {"/c/blank.exe", 6, 5, "", "", " ", "", "", false}},
                                              {"TXT", "EXE"}),
                                     false));
    const std::string document = Document(false);
    const fs::path file = root.Root() / "document.json";
    std::ofstream(file, std::ios::binary) << document;
    const std::string python =
        Run("python3", {"-c",
                        "import json,sys; s=open(sys.argv[1],encoding='utf-8').read(); "
                        "sys.stdout.write(json.dumps(json.loads(s), sort_keys=True, separators=(',',':'), "
                        "ensure_ascii=False))",
                        file.string()});
    EXPECT_EQ(document, python);
    // Rows in folders a, a, b, a, c (the stored order): four entries, "a" twice.
    EXPECT_EQ(Paths(document),
              R"([{"files":[{"extension":"TXT","fileStatus":-1,"filename":"quote\"tab\t","size":1},)"
              R"({"extension":"TXT","fileStatus":-1,"filename":"café € 😀","lastMod":-1,"size":2}],"pathName":"/a"},)"
              R"({"files":[{"extension":"TXT","fileStatus":-1,"filename":"back\\slash\nline",)"
              R"("lastMod":1700000000000,"size":3}],"pathName":"/b"},)"
              R"({"files":[{"detail":{"description":"Desc","fileVersion":"1.2.3","manufacturer":"Maker","name":"Prod",)"
              R"("productVersion":"1.2"},"executable":true,"extension":"EXE","fileStatus":-1,"filename":"prog",)"
              R"("lastMod":5,"size":4}],"pathName":"/a"},)"
              R"({"files":[{"extension":"EXE","fileStatus":-1,"filename":"blank","lastMod":6,"size":5}],)"
              R"("pathName":"/c"}])");
    EXPECT_TRUE(document.starts_with(R"({"device":{"assetDate":1709647629000,"guid":"guid-1"},"paths":[)"));
    EXPECT_TRUE(document.ends_with(R"(],"typeInventory":0})"));
    EXPECT_FALSE(fs::exists(Temp("H.filrex")));
    EXPECT_FALSE(fs::exists(Temp("H.filrexfilrex.zip")));
}

TEST_F(FilrexPrinterTest, BytesThatAreNotUtf8AreEscaped) {
    ASSERT_TRUE(FilrexDataSource::SaveBuffer(BufferOf({{"/a/lone\xe9.txt", 0, 1}}), false));
    EXPECT_NE(Document(false).find(R"("filename":"lone\u00e9")"), std::string::npos);
}

TEST_F(FilrexPrinterTest, GroupsFollowTheRowsAndTheChangeKinds) {
    // Rows a, a, b, a give three entries in a complete document.
    const std::vector<Korvel::Tabulo::V2::FilrexFileRow> rows{
        {1, "a", "1", "TXT"}, {1, "a", "2", "TXT"}, {1, "b", "3", "TXT"}, {1, "a", "4", "TXT"}};
    json::JSON document;
    FilrexPrinter::printFiles(rows, document, -1);
    EXPECT_EQ(document["paths"].strUgly(),
              R"([{"files":[{"extension":"TXT","fileStatus":-1,"filename":"1","size":0},)"
              R"({"extension":"TXT","fileStatus":-1,"filename":"2","size":0}],"pathName":"a"},)"
              R"({"files":[{"extension":"TXT","fileStatus":-1,"filename":"3","size":0}],"pathName":"b"},)"
              R"({"files":[{"extension":"TXT","fileStatus":-1,"filename":"4","size":0}],"pathName":"a"}])");
    json::JSON empty;
    FilrexPrinter::printFiles({}, empty, 1);
    EXPECT_TRUE(empty.IsNull());

    // New, then removed, then modified; the same folder may appear in each group.
    ASSERT_TRUE(FilrexDataSource::SaveBuffer(BufferOf({{"/d/gone.txt"}, {"/d/touched.txt", 1000}}), false));
    ASSERT_TRUE(FilrexDataSource::SaveBuffer(BufferOf({{"/d/touched.txt", 2000}, {"/d/new.txt"}}), true));
    EXPECT_EQ(Paths(Document(true)),
              R"([{"files":[{"extension":"TXT","fileStatus":1,"filename":"new","lastMod":1000,"size":1}],)"
              R"("pathName":"/d"},)"
              R"({"files":[{"extension":"TXT","fileStatus":3,"filename":"gone","lastMod":1000,"size":1}],)"
              R"("pathName":"/d"},)"
              R"({"files":[{"extension":"TXT","fileStatus":2,"filename":"touched","lastMod":2000,"size":1}],)"
              R"("pathName":"/d"}])");
}

TEST_F(FilrexPrinterTest, NothingToReportWritesNoFile) {
    for (const bool incremental : {false, true}) {
        SCOPED_TRACE(incremental);
        ASSERT_TRUE(FilrexDataSource::SaveBuffer(BufferOf({{"/d/same.txt"}}), false));
        ASSERT_TRUE(FilrexDataSource::SaveBuffer(
            BufferOf(incremental ? std::vector<FoundFile>{{"/d/same.txt"}} : std::vector<FoundFile>{}),
            !incremental ? false : true));
        FilrexPrinter printer;
        EXPECT_EQ(printer.GenerateJSON("g", incremental), "");
        EXPECT_EQ(printer.GetOutcome(), FilrexPrinter::Outcome::NothingToReport);
        EXPECT_TRUE(fs::is_empty(root.ServiceDir("temp")));
    }
    EXPECT_EQ(FindLogLines(root.LogFile(), "FILREX incremental empty. Without changes.").size(), 2u);
    EXPECT_EQ(FindLogLines(root.LogFile(), "FILREX incremental empty. Without changes.").front().level, "WRN");
}

TEST_F(FilrexPrinterTest, AFailedPackagingStepAnswersNoFileAndLeavesNoneBehind) {
    ASSERT_TRUE(FilrexDataSource::SaveBuffer(BufferOf({{"/d/one.txt"}}), false));
    struct Case {
        const char* blocked;  // a non-empty folder where this file must be written
        const char* line;
    };
    for (const Case& c :
         {Case{"H.filrexfilrex.zip", "Unable to compress "}, Case{"H.filrex.jsonfilrex", "Unable to encrypt "}}) {
        SCOPED_TRACE(c.blocked);
        fs::create_directories(Temp(c.blocked) / "in_the_way");
        FilrexPrinter printer;
        printer.removeTries = 1;
        EXPECT_EQ(printer.GenerateJSON("g", false), "");
        EXPECT_EQ(printer.GetOutcome(), FilrexPrinter::Outcome::Failed);
        EXPECT_EQ(Logged(c.line), 1u);
        fs::remove_all(Temp(c.blocked));
        EXPECT_TRUE(fs::is_empty(root.ServiceDir("temp")));
    }
}

TEST_F(FilrexPrinterTest, RemovingATempFileIsTriedThreeTimesFiveSecondsApart) {
    const fs::path stuck = Temp("stuck");
    fs::create_directories(stuck / "child");
    FilrexPrinter printer;
    EXPECT_FALSE(printer.RemoveTempFile(stuck));
    EXPECT_EQ(Logged("Remove file " + stuck.string() + ": "), 3u);
    EXPECT_EQ(Logged("Giving up removing file " + stuck.string()), 1u);
    EXPECT_EQ(root.sleeper->Sleeps(),
              (std::vector<std::chrono::milliseconds>{std::chrono::seconds(5), std::chrono::seconds(5)}));
    EXPECT_TRUE(printer.RemoveTempFile(Temp("never_there")));
}

TEST_F(FilrexPrinterTest, TheComputerNameCannotLeaveTheTempFolder) {
    root.commandRunner->Answer("scutil --get ComputerName", "../up/H\n");
    EXPECT_EQ(FilrexPrinter::GenerateFilename(), Temp(".._up_H.filrex"));
}

}  // namespace
