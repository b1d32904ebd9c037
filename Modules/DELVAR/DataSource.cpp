#include "Modules/DELVAR/DataSource.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

namespace Korvel::Delvar {

using Korvel::Common::IDataBase;
using DbValue = IDataBase::DbValue;
using DbValueMap = IDataBase::DbValueMap;
using DbType = IDataBase::DbType;
using TimePoint = std::chrono::system_clock::time_point;

namespace {

constexpr std::int64_t SECONDS_IN_A_DAY = 86400;
constexpr const char* DELETE_FAILED = "Cannot perform delete execution transaction for id %d";

IDataBase::TableDefinition Table(const char* name, std::vector<std::pair<const char*, DbType>> columns,
                                 std::vector<std::string> key) {
    IDataBase::TableDefinition table(name);
    for (const auto& [column, type] : columns) table.columns.push_back({column, type, false});
    IDataBase::ConstraintDefinition primaryKey;
    primaryKey.name = "id";
    primaryKey.type = IDataBase::ConstraintType::PrimaryKey;
    primaryKey.columns = std::move(key);
    table.constraints.push_back(std::move(primaryKey));
    return table;
}

DbValue Number(std::int64_t value) { return static_cast<std::uint64_t>(value); }
DbValue Seconds(TimePoint time) {
    return Number(std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count());
}

std::int64_t Integer(const DbValue& cell) {
    const auto* number = std::get_if<std::uint64_t>(&cell);
    return number ? static_cast<std::int64_t>(*number) : 0;
}
std::string Text(const DbValue& cell) {
    const auto* text = std::get_if<std::string>(&cell);
    return text ? *text : std::string();
}
TimePoint Time(const DbValue& cell) { return TimePoint(std::chrono::seconds(Integer(cell))); }

IDataBase::DbCondition Equal(const char* column, std::int64_t value) {
    return {column, IDataBase::DbCondition::Equal, Number(value)};
}

std::unique_ptr<IDataBase::DbCondition> EqualPointer(const char* column, std::int64_t value) {
    return std::make_unique<IDataBase::DbCondition>(Equal(column, value));
}

// The rows of a select, none when it failed.
std::vector<std::vector<DbValue>> Rows(std::unique_ptr<IDataBase::DbResponseTable> table) {
    return table ? std::move(table->rows) : std::vector<std::vector<DbValue>>{};
}

}  // namespace

DataSource::DataSource(std::weak_ptr<IDataBase> database) : _database(std::move(database)) { CreateTables(); }

std::shared_ptr<IDataBase> DataSource::Lock() const { return std::shared_ptr<IDataBase>(_database); }

void DataSource::CreateTables() {
    const auto database = Lock();
    const DbType integer = DbType::Integer;
    const DbType text = DbType::Text;
    database->CreateTable(Table(TABLE_NAME_EXECUTION,
                                {{COLUMN_NAME_EXECUTION_ID, integer},
                                 {COLUMN_NAME_EXECUTION_PROJECT_ID, integer},
                                 {COLUMN_NAME_EXECUTION_TYPE, integer},
                                 {COLUMN_NAME_EXECUTION_TIME, integer},
                                 {COLUMN_NAME_EXECUTION_DOWNLOAD_TIME, integer},
                                 {COLUMN_NAME_EXECUTION_STATUS, integer},
                                 {COLUMN_NAME_PACKAGE_TYPE, integer},
                                 {COLUMN_NAME_EXECUTION_RETRY, integer},
                                 {COLUMN_NAME_EXECUTION_RETRY_INTERVAL, integer},
                                 {COLUMN_NAME_EXECUTION_ATTEMPTS, integer}},
                                {COLUMN_NAME_EXECUTION_ID, COLUMN_NAME_EXECUTION_PROJECT_ID}));
    database->CreateTable(Table(TABLE_NAME_CREDENTIAL,
                                {{COLUMN_NAME_EXECUTION_ID, integer},
                                 {COLUMN_NAME_CREDENTIAL_USER, text},
                                 {COLUMN_NAME_CREDENTIAL_PASSWORD, text},
                                 {COLUMN_NAME_CREDENTIAL_EXECUTION_ID_FK, integer}},
                                {COLUMN_NAME_EXECUTION_ID}));
    database->CreateTable(Table(TABLE_NAME_EXECUTION_PACKAGE,
                                {{COLUMN_NAME_CREDENTIAL_EXECUTION_ID_FK, integer},
                                 {COLUMN_NAME_PACKAGE_ID, integer},
                                 {COLUMN_NAME_PACKAGE_NAME, text},
                                 {COLUMN_NAME_PACKAGE_STATUS, integer},
                                 {COLUMN_NAME_PACKAGE_START_TIME, integer},
                                 {COLUMN_NAME_PACKAGE_END_TIME, integer},
                                 {COLUMN_NAME_PACKAGE_ORDER, integer},
                                 {COLUMN_NAME_PACKAGE_EXECUTABLE, integer},
                                 {COLUMN_NAME_PACKAGE_TYPE, integer},
                                 {COLUMN_NAME_PACKAGE_ACTION_TYPE, integer},
                                 {COLUMN_NAME_PACKAGE_DESCRIPTION, text},
                                 {COLUMN_NAME_PACKAGE_PARAMETERS, text},
                                 {COLUMN_NAME_PATH, text},
                                 {COLUMN_NAME_PACKAGE_DESTINATION_PATH, text},
                                 {COLUMN_NAME_PACKAGE_DOWNLOAD_RETRIES, integer},
                                 {COLUMN_NAME_PACKAGE_LAST_DOWNLOAD_RETRY_TIME, integer},
                                 {COLUMN_NAME_PACKAGE_ERROR_MESSAGE, text},
                                 {COLUMN_NAME_PACKAGE_OUTPUT_FILE, text}},
                                {COLUMN_NAME_CREDENTIAL_EXECUTION_ID_FK, COLUMN_NAME_PACKAGE_ID}));
    database->CreateTable(Table(TABLE_NAME_CLEANUP,
                                {{COLUMN_NAME_EXECUTION_ID, integer},
                                 {COLUMN_NAME_EXECUTION_TIME, integer},
                                 {COLUMN_NAME_PATH, text},
                                 {COLUMN_NAME_CLEANUP_DAYS_TO_KEEP, integer}},
                                {COLUMN_NAME_EXECUTION_ID}));
    database->CreateTable(Table(TABLE_NAME_PACKAGE_HASH,
                                {{COLUMN_NAME_CREDENTIAL_EXECUTION_ID_FK, integer},
                                 {COLUMN_NAME_PACKAGE_ID, integer},
                                 {COLUMN_NAME_PACKAGE_HASH_VERIFIED, integer},
                                 {COLUMN_NAME_PACKAGE_HASH_SHA256, text}},
                                {COLUMN_NAME_CREDENTIAL_EXECUTION_ID_FK, COLUMN_NAME_PACKAGE_ID}));
}

void DataSource::SaveExecution(const ExecutionInfo& execution) {
    const DbValueMap values = {
        {COLUMN_NAME_EXECUTION_ID, Number(execution.id)},
        {COLUMN_NAME_EXECUTION_PROJECT_ID, Number(execution.projectId)},
        {COLUMN_NAME_EXECUTION_TYPE, Number(execution.executionType)},
        {COLUMN_NAME_EXECUTION_TIME, Seconds(execution.installationTime)},
        {COLUMN_NAME_EXECUTION_DOWNLOAD_TIME, Seconds(execution.downloadTime)},
        {COLUMN_NAME_EXECUTION_STATUS, Number(execution.status)},
        {COLUMN_NAME_PACKAGE_TYPE, Number(execution.projectType)},
        {COLUMN_NAME_EXECUTION_RETRY, Number(execution.retry)},
        {COLUMN_NAME_EXECUTION_RETRY_INTERVAL, Number(execution.retryInterval)},
        {COLUMN_NAME_EXECUTION_ATTEMPTS, Number(execution.attempts)},
    };
    Lock()->Set(TABLE_NAME_EXECUTION, values, std::nullopt, nullptr);
    SaveExecutionCredentials(execution.credentials, execution.id);
}

void DataSource::SaveExecutionCredentials(const std::vector<CredentialInfo>& credentials, std::int64_t executionId) {
    for (const auto& credential : credentials) {
        if (CredentialExists(credential, executionId)) continue;
        const DbValueMap values = {
            {COLUMN_NAME_CREDENTIAL_USER, credential.userName},
            {COLUMN_NAME_CREDENTIAL_PASSWORD, credential.password},
            {COLUMN_NAME_CREDENTIAL_EXECUTION_ID_FK, Number(executionId)},
        };
        Lock()->Set(TABLE_NAME_CREDENTIAL, values, std::nullopt, nullptr);
    }
}

bool DataSource::CredentialExists(const CredentialInfo& credential, std::int64_t executionId) {
    for (const auto& stored : GetExecutionCredentials(executionId))
        if (stored == credential) return true;
    return false;
}

void DataSource::SavePackage(const PackageInfo& package) {
    const DbValueMap values = {
        {COLUMN_NAME_CREDENTIAL_EXECUTION_ID_FK, Number(package.executionId)},
        {COLUMN_NAME_PACKAGE_ID, Number(package.id)},
        {COLUMN_NAME_PACKAGE_NAME, package.name},
        {COLUMN_NAME_PACKAGE_STATUS, Number(package.status)},
        {COLUMN_NAME_PACKAGE_START_TIME, Seconds(package.startTime)},
        {COLUMN_NAME_PACKAGE_END_TIME, Seconds(package.endTime)},
        {COLUMN_NAME_PACKAGE_ORDER, Number(package.order)},
        {COLUMN_NAME_PACKAGE_EXECUTABLE, Number(package.executable ? 1 : 0)},
        {COLUMN_NAME_PACKAGE_TYPE, Number(package.packageType)},
        {COLUMN_NAME_PACKAGE_ACTION_TYPE, Number(package.packageActionType)},
        {COLUMN_NAME_PACKAGE_DESCRIPTION, package.description},
        {COLUMN_NAME_PACKAGE_PARAMETERS, package.command},
        {COLUMN_NAME_PATH, package.path},
        {COLUMN_NAME_PACKAGE_DESTINATION_PATH, package.destinationPath},
        {COLUMN_NAME_PACKAGE_DOWNLOAD_RETRIES, Number(package.downloadRetries)},
        {COLUMN_NAME_PACKAGE_LAST_DOWNLOAD_RETRY_TIME,
         package.lastDownloadRetryTime ? Seconds(*package.lastDownloadRetryTime) : Number(0)},
        {COLUMN_NAME_PACKAGE_ERROR_MESSAGE, package.errorMessage},
        {COLUMN_NAME_PACKAGE_OUTPUT_FILE, package.outputFile},
    };
    Lock()->Set(TABLE_NAME_EXECUTION_PACKAGE, values, std::nullopt, nullptr);
}

std::vector<ExecutionInfo> DataSource::GetPendingOrExecution() {
    return GetExecutionsWithStatus({ExecutionInfo::DOWNLOADING, ExecutionInfo::EXECUTING});
}

std::vector<ExecutionInfo> DataSource::GetCancelledExecutions() {
    return GetExecutionsWithStatus({ExecutionInfo::CANCELLED});
}

std::vector<ExecutionInfo> DataSource::GetExecutionsWithStatus(const std::vector<std::int32_t>& statuses) {
    std::vector<IDataBase::DbCondition> conditions;
    for (const auto status : statuses) conditions.push_back(Equal(COLUMN_NAME_EXECUTION_STATUS, status));
    std::vector<ExecutionInfo> executions;
    for (const auto& row :
         Rows(Lock()->Get(TABLE_NAME_EXECUTION, conditions, IDataBase::DbLogicalExpresion::Or, std::nullopt, 0))) {
        if (row.size() < 10) continue;
        ExecutionInfo execution;
        execution.id = Integer(row[0]);
        execution.projectId = Integer(row[1]);
        execution.executionType = static_cast<std::int32_t>(Integer(row[2]));
        execution.installationTime = Time(row[3]);
        execution.downloadTime = Time(row[4]);
        execution.status = static_cast<std::int32_t>(Integer(row[5]));
        execution.projectType = static_cast<std::int32_t>(Integer(row[6]));
        execution.retry = static_cast<std::int16_t>(Integer(row[7]));
        execution.retryInterval = static_cast<std::int16_t>(Integer(row[8]));
        execution.attempts = static_cast<std::int16_t>(Integer(row[9]));
        execution.packages = GetPackagesByExecution(execution.id);
        execution.credentials = GetExecutionCredentials(execution.id);
        executions.push_back(std::move(execution));
    }
    return executions;
}

std::vector<PackageInfo> DataSource::GetPackagesByExecution(std::int64_t executionId) {
    const std::vector<IDataBase::DbOrdering> order = {{COLUMN_NAME_PACKAGE_ORDER, true}};
    std::vector<PackageInfo> packages;
    for (const auto& row : Rows(Lock()->Get(TABLE_NAME_EXECUTION_PACKAGE,
                                            Equal(COLUMN_NAME_CREDENTIAL_EXECUTION_ID_FK, executionId), order, 0))) {
        if (row.size() < 18) continue;
        PackageInfo package;
        package.executionId = Integer(row[0]);
        package.id = Integer(row[1]);
        package.name = Text(row[2]);
        package.status = static_cast<std::int32_t>(Integer(row[3]));
        package.startTime = Time(row[4]);
        package.endTime = Time(row[5]);
        package.order = Integer(row[6]);
        package.executable = Integer(row[7]) != 0;
        package.packageType = static_cast<std::int32_t>(Integer(row[8]));
        package.packageActionType = static_cast<std::int32_t>(Integer(row[9]));
        package.description = Text(row[10]);
        package.command = Text(row[11]);
        package.path = Text(row[12]);
        package.destinationPath = Text(row[13]);
        package.downloadRetries = static_cast<std::int32_t>(Integer(row[14]));
        if (Integer(row[15]) != 0) package.lastDownloadRetryTime = Time(row[15]);
        package.errorMessage = Text(row[16]);
        package.outputFile = Text(row[17]);
        packages.push_back(std::move(package));
    }
    return packages;
}

std::vector<CredentialInfo> DataSource::GetExecutionCredentials(std::int64_t executionId) {
    std::vector<CredentialInfo> credentials;
    for (const auto& row : Rows(Lock()->Get(
             TABLE_NAME_CREDENTIAL, Equal(COLUMN_NAME_CREDENTIAL_EXECUTION_ID_FK, executionId), std::nullopt, 0))) {
        if (row.size() < 4) continue;
        CredentialInfo credential;
        credential.id = Integer(row[0]);
        credential.userName = Text(row[1]);
        credential.password = Text(row[2]);
        credentials.push_back(std::move(credential));
    }
    return credentials;
}

void DataSource::SavePackageHash(std::int64_t executionId, std::int64_t packageId, const PackageHash& hash) {
    const DbValueMap values = {
        {COLUMN_NAME_CREDENTIAL_EXECUTION_ID_FK, Number(executionId)},
        {COLUMN_NAME_PACKAGE_ID, Number(packageId)},
        {COLUMN_NAME_PACKAGE_HASH_VERIFIED, Number(hash.verified ? 1 : 0)},
        {COLUMN_NAME_PACKAGE_HASH_SHA256, hash.sha256},
    };
    Lock()->Set(TABLE_NAME_PACKAGE_HASH, values, std::nullopt, nullptr);
}

std::optional<PackageHash> DataSource::GetPackageHash(std::int64_t executionId, std::int64_t packageId) {
    const std::vector<IDataBase::DbCondition> conditions = {
        Equal(COLUMN_NAME_CREDENTIAL_EXECUTION_ID_FK, executionId),
        Equal(COLUMN_NAME_PACKAGE_ID, packageId),
    };
    for (const auto& row :
         Rows(Lock()->Get(TABLE_NAME_PACKAGE_HASH, conditions, IDataBase::DbLogicalExpresion::And, std::nullopt, 1))) {
        if (row.size() < 4) continue;
        return PackageHash{Text(row[3]), Integer(row[2]) != 0};
    }
    return std::nullopt;
}

void DataSource::DeleteExecution(std::int64_t executionId) {
    std::vector<IDataBase::TransactionItem> items;
    items.emplace_back(TABLE_NAME_PACKAGE_HASH, nullptr,
                       EqualPointer(COLUMN_NAME_CREDENTIAL_EXECUTION_ID_FK, executionId));
    items.emplace_back(TABLE_NAME_EXECUTION_PACKAGE, nullptr,
                       EqualPointer(COLUMN_NAME_CREDENTIAL_EXECUTION_ID_FK, executionId));
    items.emplace_back(TABLE_NAME_CREDENTIAL, nullptr,
                       EqualPointer(COLUMN_NAME_CREDENTIAL_EXECUTION_ID_FK, executionId));
    items.emplace_back(TABLE_NAME_EXECUTION, nullptr, EqualPointer(COLUMN_NAME_EXECUTION_ID, executionId));
    if (!Lock()->Delete(items)) KLOG_ERR(boost::format(DELETE_FAILED) % executionId);
}

void DataSource::SaveCleanup(const CleanupInfo& cleanup) {
    const DbValueMap values = {
        {COLUMN_NAME_EXECUTION_ID, cleanup.executionId},
        {COLUMN_NAME_EXECUTION_TIME, Seconds(cleanup.executionTime)},
        {COLUMN_NAME_PATH, cleanup.executionFolder.string()},
        {COLUMN_NAME_CLEANUP_DAYS_TO_KEEP, std::uint64_t{cleanup.daysToKeep}},
    };
    Lock()->Set(TABLE_NAME_CLEANUP, values, std::nullopt, nullptr);
}

std::vector<CleanupInfo> DataSource::GetCleanups() {
    std::vector<CleanupInfo> cleanups;
    for (const auto& row : Rows(Lock()->Get(TABLE_NAME_CLEANUP, std::nullopt, std::nullopt, 0))) {
        if (row.size() < 4) continue;
        CleanupInfo cleanup;
        cleanup.executionId = static_cast<std::uint64_t>(Integer(row[0]));
        cleanup.executionTime = Time(row[1]);
        cleanup.executionFolder = Text(row[2]);
        cleanup.daysToKeep = static_cast<std::uint8_t>(Integer(row[3]));
        cleanups.push_back(std::move(cleanup));
    }
    return cleanups;
}

std::vector<CleanupInfo> DataSource::GetCleanupsToDelete() {
    const auto now = Korvel::Common::Platform::Clock().Now();
    std::vector<CleanupInfo> due;
    for (auto& cleanup : GetCleanups()) {
        const auto age = std::chrono::duration_cast<std::chrono::seconds>(now - cleanup.executionTime).count();
        if (age >= std::int64_t{cleanup.daysToKeep} * SECONDS_IN_A_DAY) due.push_back(std::move(cleanup));
    }
    return due;
}

void DataSource::DeleteCleanup(std::uint64_t id) {
    std::vector<IDataBase::TransactionItem> items;
    items.emplace_back(TABLE_NAME_CLEANUP, nullptr,
                       EqualPointer(COLUMN_NAME_EXECUTION_ID, static_cast<std::int64_t>(id)));
    if (!Lock()->Delete(items)) KLOG_ERR(boost::format(DELETE_FAILED) % id);
}

std::set<std::uint64_t> DataSource::GetAllCleanupIds() {
    std::set<std::uint64_t> ids;
    for (const auto& cleanup : GetCleanups()) ids.insert(cleanup.executionId);
    return ids;
}

}  // namespace Korvel::Delvar
