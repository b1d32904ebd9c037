// Legacy-data migration of the service database: copies the tables of the newest older agent
// database into the current one, then deletes the old files.
#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/DataAccess/SQLiteNames.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "CORE/DataAccess/DataBase.h"

#include <algorithm>
#include <charconv>

namespace Korvel::CORE {

namespace {

constexpr const char* LEGACY_TABLES[] = {"METERIX_DATA", "METERIX_USER", "METERIX_PROCESS", "METERIX_USAGE",
                                         "REGISTERMANAGER"};

// The numbers of the version in a legacy file name, from the first "9." up to ".sqlite3".
std::optional<std::vector<unsigned>> VersionOf(const std::string& name) {
    const auto start = name.find(DataBase::BASE_VERSION);
    if (start == std::string::npos) return std::nullopt;
    const auto end = name.find(".sqlite3", start);
    const std::string text = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::vector<unsigned> parts;
    std::size_t at = 0;
    while (at <= text.size()) {
        const auto dot = std::min(text.find('.', at), text.size());
        unsigned part = 0;
        const auto [ptr, error] = std::from_chars(text.data() + at, text.data() + dot, part);
        if (error != std::errc{} || ptr != text.data() + dot) return std::nullopt;
        parts.push_back(part);
        at = dot + 1;
    }
    return parts;
}

bool IsDatabaseFile(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    return name.size() > 8 && name.compare(name.size() - 8, 8, ".sqlite3") == 0;
}

}  // namespace

std::vector<std::filesystem::path> DataBase::GetLegacyDatabases() {
    KLOG_ENTER();
    KLOG_DBG("Checking if there are legacy databases which needs to be migrated");
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(Common::Paths(Common::Paths::Data).AppData(), error)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().string().find(".sqlite3") == std::string::npos) continue;
        if (name.starts_with(Common::SQLiteNames::SQLITE_CURRENT_DATABASE_NAME)) continue;
        KLOG_DET("Found database: " + name);
        found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    KLOG_EXIT();
    return found;
}

bool DataBase::NeedsMigration(const std::filesystem::path& path) const {
    KLOG_ENTER();
    const auto version = VersionOf(path.filename().string());
    const auto minimum = VersionOf(MIN_VERSION);
    const bool needed = version && minimum && *version >= *minimum;
    KLOG_EXIT();
    return needed;
}

bool DataBase::AttachLegacyDatabase(const std::string& file) {
    if (file.empty()) {
        KLOG_ERR("Provided legacy database name is empty!!! data not gonna be migrated at all");
        return false;
    }
    if (!ExecuteSentence("ATTACH DATABASE ? AS legacy", {file})) {
        KLOG_ERR("Error attaching legacy database, can't migrate data");
        return false;
    }
    KLOG_DET("Legacy database attached successfully");
    return true;
}

bool DataBase::MigrateTableData(const std::string& table) {
    const bool migrated = ExecuteSentence("INSERT INTO " + table + " SELECT * FROM legacy." + table, {});
    if (migrated)
        KLOG_DBG("Legacy table " + table + " migrated sucessfully");
    else
        KLOG_DBG("Can't migrate data contained in legacy table " + table);
    return migrated;
}

bool DataBase::RecreateLegacyDDL() {
    bool success = true;
    ExecuteSentence("PRAGMA foreign_keys = OFF", {});
    for (const std::string table : LEGACY_TABLES) {
        try {
            if (VerifyIfExistsTable(table)) continue;
            StatementScope scope(_statementMutex);
            std::optional<std::string> creation;
            ExecuteSentence("SELECT sql FROM legacy.sqlite_master WHERE type='table' AND name=?", {table},
                            [&](const auto& row) {
                                if (!row.empty() && !creation) creation = row[0];
                                return true;
                            });
            if (!creation) continue;  // the old file does not hold this table
            // The old creation statement comes from the file, not from the code.
            if (!ExecuteSentence(*creation, {}, nullptr, true) || !MigrateTableData(table)) success = false;
        } catch (const std::exception& error) {
            KLOG_ERR(std::string("Error ") + error.what() + " caught while migrating table " + table);
            success = false;
        } catch (...) {
            KLOG_ERR("Unknown error caught while migrating table " + table);
            success = false;
        }
    }
    ExecuteSentence("PRAGMA foreign_keys = ON", {});
    return success;
}

void DataBase::DeleteLegacyDatabases(const std::vector<std::filesystem::path>& paths) {
    if (paths.empty()) KLOG_DBG("Nothing to delete");
    for (const auto& path : paths) {
        KLOG_DBG("Deleting database: " + path.string());
        std::error_code error;
        std::filesystem::remove_all(path, error);
        if (error)
            KLOG_ERR("Error deleting files from database " + path.string() + ", " + error.message());
        else
            KLOG_DBG("File: " + path.string() + " deleted successfully");
    }
}

void DataBase::MigrateLegacyData() {
    const auto legacy = GetLegacyDatabases();
    if (legacy.empty()) {
        KLOG_INF("There aren't legacy databases");
        return;
    }
    // The newest legacy file by version number (9.24 above 9.8), not by text order.
    std::optional<std::filesystem::path> candidate;
    std::vector<unsigned> newest;
    for (const auto& path : legacy) {
        if (!IsDatabaseFile(path)) continue;
        const auto version = VersionOf(path.filename().string());
        if (!version) continue;
        if (!candidate || *version > newest) {
            candidate = path;
            newest = *version;
        }
    }
    bool failed = false;
    if (candidate && NeedsMigration(*candidate) && AttachLegacyDatabase(candidate->string())) {
        KLOG_DBG("Data migration is needed. Log Level will be reset");
        failed = !RecreateLegacyDDL();
        ExecuteSentence("DETACH DATABASE 'legacy'", {});
        Common::Logger::GetInstance()->ResetLogLevelFile();
    } else if (candidate && NeedsMigration(*candidate)) {
        failed = true;
    }
    // A file whose migration failed stays, with its companions, for a later start.
    std::vector<std::filesystem::path> remove;
    for (const auto& path : legacy)
        if (!failed || !candidate || !path.string().starts_with(candidate->string())) remove.push_back(path);
    DeleteLegacyDatabases(remove);
}

}  // namespace Korvel::CORE
