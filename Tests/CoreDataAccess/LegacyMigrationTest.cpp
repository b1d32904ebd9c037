#include "Base/Common/Util/Paths.h"
#include "CORE/DataAccess/DataBase.h"
#include "Tests/CoreDataAccess/CoreDataBaseFactory.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"

#include <gtest/gtest.h>

namespace {

using namespace Korvel::Testing;

class LegacyMigrationTest : public ::testing::Test {
protected:
    std::filesystem::path Legacy(const std::string& version, const std::string& fixture) {
        const auto file = factory.v2.path.parent_path() / ("Agent." + version + ".sqlite3");
        const std::string sql = ReadFixture("DataAccess/" + fixture);
        EXPECT_EQ(Sqlite3(file, sql), "");
        return file;
    }
    std::string Current(const std::string& sql) { return Sqlite3(factory.v2.path, sql); }

    TestRoot root;
    CoreDataBaseFactory factory{root};
};

TEST_F(LegacyMigrationTest, TheNewestVersionByNumberIsMigratedAndEveryLegacyFileGoes) {
    const auto old = Legacy("9.8.0.0", "legacy-9.8.sql");
    const auto newest = Legacy("9.24.0.0", "legacy-9.24.sql");
    WriteFile(newest.string() + "-journal", "");

    factory.core->MigrateLegacyData();

    EXPECT_EQ(Current("SELECT group_concat(name || '=' || value) FROM METERIX_DATA"),
              "LAST_SEND=1700000000,origin=9.24");
    EXPECT_EQ(Current("SELECT group_concat(user) FROM METERIX_USER"), "alice,bob");
    EXPECT_EQ(Current("SELECT count(*) FROM METERIX_USAGE"), "2");
    EXPECT_EQ(Current("SELECT count(*) FROM METERIX_PROCESS"), "1");
    EXPECT_EQ(Current("SELECT value FROM REGISTERMANAGER"), "1690000000");
    EXPECT_EQ(Current("SELECT count(*) FROM sqlite_master WHERE name = 'OTHER_TABLE'"), "0");
    EXPECT_FALSE(std::filesystem::exists(old));
    EXPECT_FALSE(std::filesystem::exists(newest));
    EXPECT_FALSE(std::filesystem::exists(newest.string() + "-journal"));
    EXPECT_TRUE(std::filesystem::exists(factory.v2.path));
    // The attachment is gone again.
    EXPECT_TRUE(factory.core->VerifyIfExistsTable("METERIX_USER"));
}

TEST_F(LegacyMigrationTest, ATableThatExistsAlreadyGetsNoRows) {
    Current("CREATE TABLE METERIX_USER (id INTEGER NOT NULL PRIMARY KEY, user TEXT NOT NULL)");
    Legacy("9.24.0.0", "legacy-9.24.sql");
    factory.core->MigrateLegacyData();
    EXPECT_EQ(Current("SELECT count(*) FROM METERIX_USER"), "0");
    EXPECT_EQ(Current("SELECT count(*) FROM METERIX_DATA"), "2");
}

TEST_F(LegacyMigrationTest, VersionsBelowTheMinimumAreDeletedWithoutMigration) {
    const auto old = Legacy("9.4.0.0", "legacy-9.24.sql");
    factory.core->MigrateLegacyData();
    EXPECT_EQ(Current("SELECT count(*) FROM sqlite_master WHERE name LIKE 'METERIX%'"), "0");
    EXPECT_FALSE(std::filesystem::exists(old));
}

TEST_F(LegacyMigrationTest, AFileThatCannotBeMigratedStays) {
    const auto old = Legacy("9.8.0.0", "legacy-9.8.sql");
    const auto broken = factory.v2.path.parent_path() / "Agent.9.24.0.0.sqlite3";
    WriteFile(broken, std::string(4096, '\x42'));
    factory.core->MigrateLegacyData();
    EXPECT_TRUE(std::filesystem::exists(broken));
    EXPECT_FALSE(std::filesystem::exists(old));
    EXPECT_EQ(Current("SELECT count(*) FROM sqlite_master WHERE name LIKE 'METERIX%'"), "0");
}

TEST_F(LegacyMigrationTest, NothingToDoWithoutLegacyFiles) {
    factory.core->MigrateLegacyData();
    EXPECT_EQ(FindLogLines(root.LogFile(), "There aren't legacy databases").size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(factory.v2.path));
}

}  // namespace
