#pragma once

#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/DataAccess/SQLiteNames.h"
#include "Base/Common/Platform/Host/HostCommandRunner.h"
#include "Base/Common/Util/Logger.h"
#include "Tests/Support/TestRoot.h"

#include <filesystem>
#include <string>

namespace Korvel::Testing {

/// Writes the log of the test root at `level`.
inline void LogAtLevel(int level) {
    auto* logger = Korvel::Common::Logger::GetInstance();
    logger->SetLogFileName();
    logger->SetLogLevel(std::to_string(level));
}

/// Output of the sqlite3 command-line tool on `file` (one trailing line feed removed).
inline std::string Sqlite3(const std::filesystem::path& file, const std::string& sql) {
    Korvel::Common::Platform::Host::HostCommandRunner runner;
    auto result = runner.Run({"sqlite3", {file.string(), sql}, std::nullopt, std::nullopt}, std::chrono::seconds(30));
    if (!result.output.empty() && result.output.back() == '\n') result.output.pop_back();
    return result.output;
}

/// A test root whose agent database is open through the unit-of-work layer; closed at the end.
class OpenDataBaseV2 {
public:
    explicit OpenDataBaseV2(TestRoot& root)
        : path(root.ServiceDir("data") / Korvel::Common::SQLiteNames::SQLITE_CURRENT_DATABASE_NAME) {
        std::filesystem::create_directories(path.parent_path());
        Korvel::Common::V2::DataBase::OpenDataBase(path.string());
    }
    ~OpenDataBaseV2() { Korvel::Common::V2::DataBase::Close(); }
    OpenDataBaseV2(const OpenDataBaseV2&) = delete;
    OpenDataBaseV2& operator=(const OpenDataBaseV2&) = delete;

    std::filesystem::path path;
};

}  // namespace Korvel::Testing
