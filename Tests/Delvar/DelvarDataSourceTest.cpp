#include "Modules/DELVAR/DataSource.h"
#include "Tests/CoreDataAccess/CoreDataBaseFactory.h"
#include "Tests/Delvar/DelvarTesting.h"
#include "Tests/Support/MockDataBase.h"

namespace {

using namespace Korvel::Delvar;
using Korvel::Common::IDataBase;
using Korvel::Testing::Sqlite3;
using testing::_;
using TimePoint = std::chrono::system_clock::time_point;

ExecutionInfo Execution(std::int64_t id, std::int32_t status) {
    ExecutionInfo execution;
    execution.id = id;
    execution.projectId = 100 + id;
    execution.projectType = 1;
    execution.executionType = 3;
    execution.status = status;
    execution.retry = 180;
    execution.retryInterval = 10;
    execution.attempts = 2;
    execution.downloadTime = TimePoint(std::chrono::seconds(1709640000));
    execution.installationTime = TimePoint(std::chrono::seconds(1709650000));
    return execution;
}

PackageInfo Package(std::int64_t executionId, std::int64_t id, std::int64_t order) {
    PackageInfo package;
    package.executionId = executionId;
    package.id = id;
    package.order = order;
    package.name = "p" + std::to_string(id) + ".sh";
    package.status = PackageInfo::COPIED;
    package.executable = true;
    package.command = "-x 'a b'";
    package.path = "/tmp/x/p.sh";
    package.outputFile = "stdout";
    package.startTime = TimePoint(std::chrono::seconds(1709647000));
    package.endTime = TimePoint(std::chrono::seconds(1709648000));
    return package;
}

CredentialInfo Credential(const std::string& user, const std::string& password) {
    CredentialInfo credential;
    credential.userName = user;
    credential.password = password;
    return credential;
}

class DelvarDataSourceTest : public testing::Test {
protected:
    std::string Sql(const std::string& statement) const { return Sqlite3(factory.v2.path, statement); }

    Korvel::Testing::TestRoot root;
    Korvel::Testing::CoreDataBaseFactory factory{root};
};

TEST_F(DelvarDataSourceTest, TheFourTablesHaveTheirColumnsInOrderAllNotNullUnderTheirKeys) {
    { DataSource store(factory.database); }
    struct Table {
        std::string name;
        std::string columns;
        std::string key;
        std::string keyColumns;
    };
    const std::vector<Table> tables = {
        {"DELVAR_EXECUTION",
         "id|INTEGER|1,ProjectId|INTEGER|1,ExecutionType|INTEGER|1,ExecutionTime|INTEGER|1,DownloadTime|INTEGER|1,"
         "Status|INTEGER|1,PackageType|INTEGER|1,Retry|INTEGER|1,RetryInterval|INTEGER|1,Attempts|INTEGER|1",
         "CONSTRAINT PK_DELVAR_EXECUTION_id PRIMARY KEY", "id,ProjectId"},
        {"DELVAR_CREDENTIAL", "id|INTEGER|1,User|TEXT|1,Password|TEXT|1,ExecutionId|INTEGER|1",
         "CONSTRAINT PK_DELVAR_CREDENTIAL_id PRIMARY KEY", "id"},
        {"DELVAR_EXECUTION_PACKAGE",
         "ExecutionId|INTEGER|1,PackageId|INTEGER|1,Name|TEXT|1,PackageStatus|INTEGER|1,StartTime|INTEGER|1,"
         "EndTime|INTEGER|1,Ord|INTEGER|1,Executable|INTEGER|1,PackageType|INTEGER|1,ActionType|INTEGER|1,"
         "Description|TEXT|1,Parameters|TEXT|1,Path|TEXT|1,DestinationPath|TEXT|1,DownloadRetries|INTEGER|1,"
         "LastDownloadRetryTime|INTEGER|1,ErrorMessage|TEXT|1,OutputFile|TEXT|1",
         "CONSTRAINT PK_DELVAR_EXECUTION_PACKAGE_id PRIMARY KEY", "ExecutionId,PackageId"},
        {"DELVAR_PACKAGE_HASH", "ExecutionId|INTEGER|1,PackageId|INTEGER|1,Verified|INTEGER|1,Sha256|TEXT|1",
         "CONSTRAINT PK_DELVAR_PACKAGE_HASH_id PRIMARY KEY", "ExecutionId,PackageId"},
        {"DELVAR_CLEANUP", "id|INTEGER|1,ExecutionTime|INTEGER|1,Path|TEXT|1,DaysToKeep|INTEGER|1",
         "CONSTRAINT PK_DELVAR_CLEANUP_id PRIMARY KEY", "id"},
    };
    for (const auto& table : tables) {
        SCOPED_TRACE(table.name);
        std::string columns =
            Sql("SELECT group_concat(name || '|' || type || '|' || \"notnull\", ',') FROM "
                "pragma_table_info('" +
                table.name + "');");
        EXPECT_EQ(columns, table.columns);
        const auto create = Sql("SELECT sql FROM sqlite_master WHERE name='" + table.name + "';");
        EXPECT_NE(create.find(table.key), std::string::npos) << create;
        EXPECT_EQ(Sql("SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_table_info('" + table.name +
                      "') WHERE pk > 0 ORDER BY pk);"),
                  table.keyColumns);
    }
}

TEST_F(DelvarDataSourceTest, ExecutionsPackagesAndCredentialsComeBackAsSaved) {
    {
        DataSource store(factory.database);
        auto execution = Execution(1, ExecutionInfo::DOWNLOADING);
        execution.credentials = {Credential("nobody", "ZW5jaXBoZXJlZA=="), Credential("daemon", "b3RoZXI=")};
        store.SaveExecution(execution);
        store.SaveExecution(execution);  // the same row, each credential once
        store.SaveExecution(Execution(2, ExecutionInfo::EXECUTING));
        for (const auto status : {ExecutionInfo::NOT_HANDLED, ExecutionInfo::COMPLETED, ExecutionInfo::FAILED,
                                  ExecutionInfo::INTERRUPTED, ExecutionInfo::CANCELLED})
            store.SaveExecution(Execution(10 + status, status));
        auto late = Package(1, 7, 5);
        late.lastDownloadRetryTime = TimePoint(std::chrono::seconds(1709647629));
        store.SavePackage(late);
        store.SavePackage(Package(1, 8, 1));
        store.SavePackage(Package(1, 8, 1));
    }
    EXPECT_EQ(Sql("SELECT count(*) FROM DELVAR_EXECUTION WHERE id=1;"), "1");
    EXPECT_EQ(Sql("SELECT User, Password FROM DELVAR_CREDENTIAL ORDER BY id;"),
              "nobody|ZW5jaXBoZXJlZA==\ndaemon|b3RoZXI=");
    EXPECT_EQ(Sql("SELECT count(*) FROM DELVAR_EXECUTION_PACKAGE;"), "2");

    DataSource second(factory.database);  // a new data source keeps the rows
    auto pending = second.GetPendingOrExecution();
    ASSERT_EQ(pending.size(), 2u);
    std::sort(pending.begin(), pending.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    const auto& first = pending[0];
    EXPECT_EQ(first.projectId, 101);
    EXPECT_EQ(first.executionType, 3);
    EXPECT_EQ(first.status, ExecutionInfo::DOWNLOADING);
    EXPECT_EQ(first.projectType, 1);
    EXPECT_EQ(first.retry, 180);
    EXPECT_EQ(first.retryInterval, 10);
    EXPECT_EQ(first.attempts, 2);
    EXPECT_EQ(first.downloadTime, TimePoint(std::chrono::seconds(1709640000)));
    EXPECT_EQ(first.installationTime, TimePoint(std::chrono::seconds(1709650000)));
    ASSERT_EQ(first.credentials.size(), 2u);
    EXPECT_EQ(first.credentials[0].userName, "nobody");
    EXPECT_EQ(first.credentials[0].password, "ZW5jaXBoZXJlZA==");
    EXPECT_GT(first.credentials[0].id, 0);
    ASSERT_EQ(first.packages.size(), 2u);
    EXPECT_EQ(first.packages[0].id, 8);  // by order
    EXPECT_FALSE(first.packages[0].lastDownloadRetryTime.has_value());
    EXPECT_EQ(first.packages[1].id, 7);
    EXPECT_EQ(first.packages[1].lastDownloadRetryTime, TimePoint(std::chrono::seconds(1709647629)));
    const auto& package = first.packages[1];
    EXPECT_EQ(package.executionId, 1);
    EXPECT_EQ(package.projectId, 0);
    EXPECT_EQ(package.name, "p7.sh");
    EXPECT_EQ(package.status, PackageInfo::COPIED);
    EXPECT_TRUE(package.executable);
    EXPECT_EQ(package.command, "-x 'a b'");
    EXPECT_EQ(package.path, "/tmp/x/p.sh");
    EXPECT_EQ(package.outputFile, "stdout");
    EXPECT_EQ(package.startTime, TimePoint(std::chrono::seconds(1709647000)));
    EXPECT_EQ(package.endTime, TimePoint(std::chrono::seconds(1709648000)));
    EXPECT_EQ(pending[1].id, 2);
    EXPECT_TRUE(pending[1].packages.empty());
}

TEST_F(DelvarDataSourceTest, DeletingAnExecutionLeavesItsCleanUpAndOtherExecutions) {
    DataSource store(factory.database);
    auto execution = Execution(1, ExecutionInfo::EXECUTING);
    execution.credentials = {Credential("nobody", "x")};
    store.SaveExecution(execution);
    store.SavePackage(Package(1, 7, 1));
    store.SaveExecution(Execution(2, ExecutionInfo::EXECUTING));
    store.SavePackage(Package(2, 9, 1));
    store.SaveCleanup({1, TimePoint(std::chrono::seconds(1709647629)), "/tmp/Executions/1", 15});
    const PackageHash digest{std::string(64, 'a'), true};
    store.SavePackageHash(1, 7, digest);
    store.SavePackageHash(1, 7, digest);  // one row per package
    store.SavePackageHash(2, 9, {std::string(64, 'b'), false});
    EXPECT_EQ(Sql("SELECT count(*) FROM DELVAR_PACKAGE_HASH;"), "2");
    EXPECT_EQ(store.GetPackageHash(1, 7), digest);
    EXPECT_EQ(store.GetPackageHash(2, 9), (PackageHash{std::string(64, 'b'), false}));
    EXPECT_FALSE(store.GetPackageHash(1, 9).has_value());
    store.DeleteExecution(1);
    EXPECT_FALSE(store.GetPackageHash(1, 7).has_value());
    EXPECT_TRUE(store.GetPackageHash(2, 9).has_value());
    EXPECT_EQ(Sql("SELECT id FROM DELVAR_EXECUTION;"), "2");
    EXPECT_EQ(Sql("SELECT ExecutionId FROM DELVAR_EXECUTION_PACKAGE;"), "2");
    EXPECT_EQ(Sql("SELECT count(*) FROM DELVAR_CREDENTIAL;"), "0");
    EXPECT_EQ(store.GetAllCleanupIds(), (std::set<std::uint64_t>{1}));
}

TEST_F(DelvarDataSourceTest, CleanUpsFallDueAfterTheirDaysToKeep) {
    DataSource store(factory.database);
    const auto now = root.clock->Now();
    store.SaveCleanup({1, now, "/tmp/Executions/1", 0});
    store.SaveCleanup({2, now, "/tmp/Executions/2", 15});
    store.SaveCleanup({3, now, "/tmp/Executions/3", 255});
    auto due = [&] {
        std::set<std::uint64_t> ids;
        for (const auto& cleanup : store.GetCleanupsToDelete()) ids.insert(cleanup.executionId);
        return ids;
    };
    EXPECT_EQ(due(), (std::set<std::uint64_t>{1}));
    root.clock->Advance(std::chrono::seconds(15 * 86400 - 1));
    EXPECT_EQ(due(), (std::set<std::uint64_t>{1}));
    root.clock->Advance(std::chrono::seconds(1));
    EXPECT_EQ(due(), (std::set<std::uint64_t>{1, 2}));
    const auto rows = store.GetCleanupsToDelete();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].executionFolder, "/tmp/Executions/1");
    EXPECT_EQ(rows[0].executionTime, std::chrono::floor<std::chrono::seconds>(now));
    EXPECT_EQ(Sql("SELECT DaysToKeep FROM DELVAR_CLEANUP WHERE id=3;"), "255");
    store.DeleteCleanup(1);
    EXPECT_EQ(store.GetAllCleanupIds(), (std::set<std::uint64_t>{2, 3}));
}

TEST(DelvarDataSourceMockTest, DeleteIsOneTransactionAndARefusalIsLogged) {
    Korvel::Testing::TestRoot root;
    Korvel::Testing::LogAtLevel(7);
    auto database = std::make_shared<testing::NiceMock<Korvel::Testing::MockDataBase>>();
    std::vector<std::string> tables;
    std::vector<std::uint64_t> ids;
    EXPECT_CALL(*database, Delete(testing::An<std::vector<IDataBase::TransactionItem>&>()))
        .Times(2)
        .WillRepeatedly([&](std::vector<IDataBase::TransactionItem>& items) {
            for (const auto& item : items) {
                tables.push_back(item.table);
                ids.push_back(std::get<std::uint64_t>(item.condition->value));
            }
            return tables.size() > 4;
        });
    EXPECT_CALL(*database, Delete(testing::An<const std::string&>(), _)).Times(0);
    DataSource store(database);
    store.DeleteExecution(5);
    EXPECT_EQ(tables, (std::vector<std::string>{"DELVAR_PACKAGE_HASH", "DELVAR_EXECUTION_PACKAGE", "DELVAR_CREDENTIAL",
                                                "DELVAR_EXECUTION"}));
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{5, 5, 5, 5}));
    const auto refused = Korvel::Testing::FindLogLines(root.LogFile(), "Cannot perform delete execution transaction");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].level, "ERR");
    EXPECT_EQ(Korvel::Testing::Messages(root, "Cannot perform delete")[0],
              "Cannot perform delete execution transaction for id 5");
    store.DeleteCleanup(9);  // accepted: nothing logged
    EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(), "Cannot perform delete").size(), 1u);

    // Gone: every call throws.
    std::weak_ptr<IDataBase> gone;
    EXPECT_THROW(DataSource{gone}, std::bad_weak_ptr);
}

}  // namespace
