#include "Modules/TABULO/FILREX/Data/FilrexBuffer.h"
#include "Modules/TABULO/FILREX/Data/FilrexDataSource.h"
#include "Tests/Tabulo/FilrexTesting.h"
#include "Tests/Tabulo/TabuloTesting.h"

#include <algorithm>
#include <set>

namespace {

using Korvel::Tabulo::V2::FilrexBuffer;
using Korvel::Tabulo::V2::FilrexDataSource;
using Korvel::Tabulo::V2::FilrexFileRow;

using Found = Korvel::Testing::FoundFile;
using Korvel::Testing::BufferOf;

std::set<std::string> Paths(const std::vector<FilrexFileRow>& rows) {
    std::set<std::string> paths;
    for (const auto& row : rows) paths.insert(row.path + "/" + row.fileName + "." + row.extension);
    return paths;
}

class FilrexStoreTest : public Korvel::Testing::TabuloFixture {
protected:
    std::string Count(const std::string& table) { return Sql("SELECT count(*) FROM " + table + ";"); }
};

TEST_F(FilrexStoreTest, TheDictionariesAndFileRowsAreStoredOnce) {
    auto buffer = BufferOf({{"/a/one.txt"}, {"/a/two.txt"}, {"/b/it's.pdf", 5, 7}}, {"TXT", "PDF", "PDF"});
    ASSERT_TRUE(FilrexDataSource::SaveBuffer(buffer, false));
    EXPECT_EQ(Sql("SELECT id, extension FROM FILREX2_FILE_EXTENSION ORDER BY id;"), "1|TXT\n3|PDF");
    EXPECT_EQ(Sql("SELECT id, path FROM FILREX2_FILE_PATH ORDER BY id;"), "1|/a\n2|/b");
    EXPECT_EQ(Sql("SELECT id, '[' || company || ']' FROM FILREX2_FILE_COMPANY;"), "0|[]");
    EXPECT_EQ(Sql("SELECT DISTINCT id_file_state FROM FILREX2_LAST_INVENTORY;"), "1");
    EXPECT_EQ(Sql("SELECT file_name, absolute_path, size, last_modification FROM FILREX2_LAST_INVENTORY "
                  "WHERE id_path = 2;"),
              "it s|/b/it s.pdf|7|5");
    EXPECT_EQ(Sql("PRAGMA foreign_key_check;"), "");
    EXPECT_EQ(Count("FILREX2_LAST_INVENTORY_TEMP"), "0");
    EXPECT_EQ(Logged("FILREX Save Buffer finish with"), 1u);

    const auto rows = FilrexDataSource::GetLastInventory();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(Paths(rows), (std::set<std::string>{"/a/one.TXT", "/a/two.TXT", "/b/it s.PDF"}));
    const auto pdf = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.extension == "PDF"; });
    EXPECT_EQ(pdf->fileState, 1);
    EXPECT_EQ(pdf->size, 7);
    EXPECT_EQ(pdf->lastModification, 5);
    EXPECT_EQ(pdf->isExecutable, 0);
}

TEST_F(FilrexStoreTest, AnEmptyBufferKeepsTheMapsAndEmptiesTheFiles) {
    for (const bool incremental : {false, true}) {
        SCOPED_TRACE(incremental);
        const std::string suffix = incremental ? "_TEMP" : "";
        ASSERT_TRUE(FilrexDataSource::SaveBuffer(BufferOf({{"/a/one.txt"}}), incremental));
        ASSERT_TRUE(FilrexDataSource::SaveBuffer(BufferOf({}, {"TXT", "LOG"}), incremental));
        EXPECT_EQ(Count("FILREX2_LAST_INVENTORY" + suffix), "0");
        EXPECT_EQ(Count("FILREX2_FILE_PATH" + suffix), "0");
        EXPECT_EQ(Sql("SELECT id, extension FROM FILREX2_FILE_EXTENSION" + suffix + " ORDER BY id;"), "1|TXT\n2|LOG");
        EXPECT_EQ(Sql("SELECT id, company FROM FILREX2_FILE_COMPANY" + suffix + ";"), "0|");
    }
}

TEST_F(FilrexStoreTest, AFailedStepRollsEverythingBackAndAnswersFalse) {
    struct Case {
        const char* table;
        bool incremental;
        const char* line;
    };
    const std::vector<Case> cases{
        {"FILREX2_FILE_EXTENSION", false, "Unable insert File Extensions Completo - refused"},
        {"FILREX2_FILE_PATH", false, "Unable insert File Paths Completo - refused"},
        {"FILREX2_FILE_COMPANY", false, "Unable insert File Companies Completo - refused"},
        {"FILREX2_LAST_INVENTORY", false, "Unable insert Files Completo - refused"},
        {"FILREX2_LAST_INVENTORY_TEMP", true, "Unable insert Files Incremental - refused"},
        {"FILREX2_FILE_PATH_TEMP", true, "Unable insert File Paths Incremental - refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        const std::string suffix = c.incremental ? "_TEMP" : "";
        ASSERT_TRUE(FilrexDataSource::SaveBuffer(BufferOf({{"/old/kept.txt"}, {"/old/too.txt"}}), c.incremental));
        Sql(std::string("CREATE TRIGGER refuse BEFORE INSERT ON ") + c.table +
            " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
        EXPECT_FALSE(FilrexDataSource::SaveBuffer(BufferOf({{"/new/one.txt"}}, {"TXT", "LOG"}), c.incremental));
        Sql("DROP TRIGGER refuse;");
        EXPECT_EQ(Logged(c.line), 1u);
        EXPECT_EQ(Sql("SELECT absolute_path FROM FILREX2_LAST_INVENTORY" + suffix + " ORDER BY 1;"),
                  "/old/kept.txt\n/old/too.txt");
        EXPECT_EQ(Sql("SELECT path FROM FILREX2_FILE_PATH" + suffix + ";"), "/old");
        EXPECT_EQ(Sql("SELECT extension FROM FILREX2_FILE_EXTENSION" + suffix + ";"), "TXT");
        EXPECT_EQ(Sql("PRAGMA integrity_check;"), "ok");
    }
}

TEST_F(FilrexStoreTest, TheComparisonsFindNewRemovedAndModifiedFiles) {
    ASSERT_TRUE(FilrexDataSource::SaveBuffer(BufferOf({{"/d/same.txt", 1000, 1},
                                                       {"/d/touched.txt", 1000, 1},
                                                       {"/d/rewritten.txt", 1000, 1},
                                                       {"/d/moved.txt", 1000, 1},
                                                       {"/d/deleted.txt", 1000, 1}}),
                                             false));
    ASSERT_TRUE(FilrexDataSource::SaveBuffer(BufferOf({{"/d/same.txt", 1000, 1},
                                                       {"/d/touched.txt", 2000, 1},
                                                       {"/d/rewritten.txt", 1000, 99},
                                                       {"/e/moved.txt", 1000, 1},
                                                       {"/d/created.txt", 3000, 4}}),
                                             true));
    EXPECT_EQ(Paths(FilrexDataSource::getNewFiles()), (std::set<std::string>{"/e/moved.TXT", "/d/created.TXT"}));
    EXPECT_EQ(Paths(FilrexDataSource::getRemoveFiles()), (std::set<std::string>{"/d/moved.TXT", "/d/deleted.TXT"}));
    const auto modified = FilrexDataSource::getModifiedFiles();
    EXPECT_EQ(Paths(modified), std::set<std::string>{"/d/touched.TXT"});
    ASSERT_EQ(modified.size(), 1u);
    EXPECT_EQ(modified.front().lastModification, 2000);  // the current scan's row
}

TEST_F(FilrexStoreTest, RowsWithoutTheirFolderOrExtensionNeverAppear) {
    ASSERT_TRUE(FilrexDataSource::SaveBuffer(BufferOf({{"/d/kept.txt"}}), false));
    ASSERT_TRUE(FilrexDataSource::SaveBuffer(BufferOf({{"/d/kept.txt", 5}}), true));
    // The sqlite3 tool does not enforce foreign keys, so it can leave rows pointing nowhere.
    for (const std::string suffix : {"", "_TEMP"}) {
        Sql("INSERT INTO FILREX2_LAST_INVENTORY" + suffix +
            " (id_path, id_extension, size, last_modification, file_name, absolute_path, id_company_name, "
            "id_file_state) VALUES (99, 1, 1, 1, 'orphan', '/nowhere/orphan" +
            suffix +
            ".txt', 0, 1), "
            "(1, 99, 1, 1, 'orphan2', '/d/orphan2" +
            suffix + ".txt', 0, 1);");
    }
    EXPECT_EQ(Paths(FilrexDataSource::GetLastInventory()), std::set<std::string>{"/d/kept.TXT"});
    EXPECT_TRUE(FilrexDataSource::getRemoveFiles().empty());
    EXPECT_TRUE(FilrexDataSource::getNewFiles().empty());
    EXPECT_EQ(Paths(FilrexDataSource::getModifiedFiles()), std::set<std::string>{"/d/kept.TXT"});
}

TEST_F(FilrexStoreTest, NoListingRunsACorrelatedScan) {
    using Listing = FilrexDataSource::Listing;
    for (const auto listing : {Listing::Last, Listing::New, Listing::Removed, Listing::Modified}) {
        const std::string sentence = FilrexDataSource::ListingSentence(listing);
        SCOPED_TRACE(sentence);
        // The tool prints the plan as a tree: one table is scanned in the outer loop, every other
        // table is searched by a key (a subquery's own scan sits one level deeper and runs once).
        const std::string plan = Sql("EXPLAIN QUERY PLAN " + sentence + ";");
        EXPECT_EQ(plan.find("CORRELATED"), std::string::npos) << plan;
        std::istringstream lines(plan);
        int outerScans = 0;
        for (std::string line; std::getline(lines, line);) {
            const bool outer = line.starts_with("|--") || line.starts_with("`--");
            if (outer && line.find("SCAN ") != std::string::npos) ++outerScans;
        }
        EXPECT_EQ(outerScans, 1) << plan;
    }
}

TEST(FilrexBufferTest, TheFileListKeepsEveryRecordInOrderPastItsReserve) {
    FilrexBuffer buffer(2);
    for (int i = 0; i < 5; ++i) {
        Korvel::Tabulo::V2::FilrexFileInfo record;
        record.absolutePath = "/tree/folder/a-name-longer-than-the-short-string-room-" + std::to_string(i) + ".txt";
        record.fileName = "f" + std::to_string(i);
        record.size = i;
        if (i % 2 == 0)
            buffer.Insert(record);
        else
            buffer.Insert(std::move(record));
    }
    const auto& files = buffer.GetBufferFile();
    ASSERT_EQ(files.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(files[i].absolutePath,
                  "/tree/folder/a-name-longer-than-the-short-string-room-" + std::to_string(i) + ".txt");
        EXPECT_EQ(files[i].fileName, "f" + std::to_string(i));
        EXPECT_EQ(files[i].size, i);
    }
    // Outgrown once, the list took its large room at one step.
    EXPECT_GE(files.capacity(), FilrexBuffer::GROWTH_ROOM);
    const FilrexBuffer copy(buffer);
    EXPECT_EQ(copy.GetBufferFile().size(), 5u);
    EXPECT_EQ(copy.GetBufferFile()[4].absolutePath, files[4].absolutePath);
}

TEST_F(FilrexStoreTest, AFailedListingIsLoggedAndEmpty) {
    Sql("DROP TABLE FILREX2_LAST_INVENTORY_TEMP;");
    EXPECT_TRUE(FilrexDataSource::getNewFiles().empty());
    EXPECT_TRUE(FilrexDataSource::getRemoveFiles().empty());
    EXPECT_TRUE(FilrexDataSource::getModifiedFiles().empty());
    for (const char* line : {"Error getNewFiles: ", "Error getRemoveFiles: ", "Error getModifiedFiles: "})
        EXPECT_EQ(Logged(line), 1u) << line;
}

}  // namespace
