#pragma once

#include "Base/Common/DataAccess/IDataBase.h"
#include "Modules/DELVAR/Entities/CleanupInfo.h"
#include "Modules/DELVAR/Entities/CredentialInfo.h"
#include "Modules/DELVAR/Entities/ExecutionInfo.h"
#include "Modules/DELVAR/Entities/PackageInfo.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Korvel::Delvar {

inline constexpr const char* TABLE_NAME_EXECUTION = "DELVAR_EXECUTION";
inline constexpr const char* TABLE_NAME_EXECUTION_PACKAGE = "DELVAR_EXECUTION_PACKAGE";
inline constexpr const char* TABLE_NAME_CREDENTIAL = "DELVAR_CREDENTIAL";
inline constexpr const char* TABLE_NAME_CLEANUP = "DELVAR_CLEANUP";
inline constexpr const char* TABLE_NAME_PACKAGE_HASH = "DELVAR_PACKAGE_HASH";

inline constexpr const char* COLUMN_NAME_EXECUTION_ID = "id";
inline constexpr const char* COLUMN_NAME_EXECUTION_PROJECT_ID = "ProjectId";
inline constexpr const char* COLUMN_NAME_EXECUTION_TYPE = "ExecutionType";
inline constexpr const char* COLUMN_NAME_EXECUTION_TIME = "ExecutionTime";
inline constexpr const char* COLUMN_NAME_EXECUTION_DOWNLOAD_TIME = "DownloadTime";
inline constexpr const char* COLUMN_NAME_EXECUTION_STATUS = "Status";
inline constexpr const char* COLUMN_NAME_PACKAGE_TYPE = "PackageType";
inline constexpr const char* COLUMN_NAME_EXECUTION_RETRY = "Retry";
inline constexpr const char* COLUMN_NAME_EXECUTION_RETRY_INTERVAL = "RetryInterval";
inline constexpr const char* COLUMN_NAME_EXECUTION_ATTEMPTS = "Attempts";
inline constexpr const char* COLUMN_NAME_CREDENTIAL_USER = "User";
inline constexpr const char* COLUMN_NAME_CREDENTIAL_PASSWORD = "Password";
inline constexpr const char* COLUMN_NAME_CREDENTIAL_EXECUTION_ID_FK = "ExecutionId";
inline constexpr const char* COLUMN_NAME_PACKAGE_ID = "PackageId";
inline constexpr const char* COLUMN_NAME_PACKAGE_NAME = "Name";
inline constexpr const char* COLUMN_NAME_PACKAGE_STATUS = "PackageStatus";
inline constexpr const char* COLUMN_NAME_PACKAGE_START_TIME = "StartTime";
inline constexpr const char* COLUMN_NAME_PACKAGE_END_TIME = "EndTime";
inline constexpr const char* COLUMN_NAME_PACKAGE_ORDER = "Ord";
inline constexpr const char* COLUMN_NAME_PACKAGE_EXECUTABLE = "Executable";
inline constexpr const char* COLUMN_NAME_PACKAGE_ACTION_TYPE = "ActionType";
inline constexpr const char* COLUMN_NAME_PACKAGE_DESCRIPTION = "Description";
inline constexpr const char* COLUMN_NAME_PACKAGE_PARAMETERS = "Parameters";
inline constexpr const char* COLUMN_NAME_PATH = "Path";
inline constexpr const char* COLUMN_NAME_PACKAGE_DESTINATION_PATH = "DestinationPath";
inline constexpr const char* COLUMN_NAME_PACKAGE_DOWNLOAD_RETRIES = "DownloadRetries";
inline constexpr const char* COLUMN_NAME_PACKAGE_LAST_DOWNLOAD_RETRY_TIME = "LastDownloadRetryTime";
inline constexpr const char* COLUMN_NAME_PACKAGE_ERROR_MESSAGE = "ErrorMessage";
inline constexpr const char* COLUMN_NAME_PACKAGE_OUTPUT_FILE = "OutputFile";
inline constexpr const char* COLUMN_NAME_CLEANUP_DAYS_TO_KEEP = "DaysToKeep";
inline constexpr const char* COLUMN_NAME_PACKAGE_HASH_VERIFIED = "Verified";
inline constexpr const char* COLUMN_NAME_PACKAGE_HASH_SHA256 = "Sha256";

/// The digest a package's copy had when it reached the execution folder, and whether the server's
/// record gave it (verified) or the agent computed it from the download.
struct PackageHash {
    std::string sha256;
    bool verified = false;
    bool operator==(const PackageHash&) const = default;
};

/// The software-delivery state in the agent database: executions, their packages and
/// credentials, and the execution folders waiting for deletion. Made for each use; its
/// constructor creates the four tables when they are missing. Every call throws std::bad_weak_ptr
/// when the database has gone; a failed query gives an empty result.
class DataSource {
public:
    explicit DataSource(std::weak_ptr<Korvel::Common::IDataBase> database);

    /// Inserts or replaces the execution's row, then its credentials.
    void SaveExecution(const ExecutionInfo& execution);
    /// Stores each credential the execution does not hold yet (same user name and password).
    void SaveExecutionCredentials(const std::vector<CredentialInfo>& credentials, std::int64_t executionId);
    /// Whether the execution already holds a credential of that user name and password.
    bool CredentialExists(const CredentialInfo& credential, std::int64_t executionId);
    /// Inserts or replaces the package's row.
    void SavePackage(const PackageInfo& package);
    /// The executions downloading or executing (status 1 or 2), with packages and credentials.
    std::vector<ExecutionInfo> GetPendingOrExecution();
    /// The executions whose cancellation is stored (status 6) and that are not dropped yet, with
    /// packages and credentials.
    std::vector<ExecutionInfo> GetCancelledExecutions();
    /// The execution's packages, lowest order first.
    std::vector<PackageInfo> GetPackagesByExecution(std::int64_t executionId);
    /// The execution's credentials as stored (passwords enciphered, domains empty).
    std::vector<CredentialInfo> GetExecutionCredentials(std::int64_t executionId);
    /// Inserts or replaces the digest of a package's copy.
    void SavePackageHash(std::int64_t executionId, std::int64_t packageId, const PackageHash& hash);
    /// The stored digest of a package's copy; none when there is no row or the query failed.
    std::optional<PackageHash> GetPackageHash(std::int64_t executionId, std::int64_t packageId);
    /// Deletes the execution with its packages, credentials and digests in one transaction.
    void DeleteExecution(std::int64_t executionId);
    /// Inserts or replaces the clean-up row.
    void SaveCleanup(const CleanupInfo& cleanup);
    /// The clean-up rows whose days to keep have passed since their execution time.
    std::vector<CleanupInfo> GetCleanupsToDelete();
    /// Deletes one clean-up row.
    void DeleteCleanup(std::uint64_t id);
    /// The ids of every clean-up row.
    std::set<std::uint64_t> GetAllCleanupIds();

private:
    std::shared_ptr<Korvel::Common::IDataBase> Lock() const;
    void CreateTables();
    std::vector<CleanupInfo> GetCleanups();
    std::vector<ExecutionInfo> GetExecutionsWithStatus(const std::vector<std::int32_t>& statuses);

    std::weak_ptr<Korvel::Common::IDataBase> _database;
};

}  // namespace Korvel::Delvar
