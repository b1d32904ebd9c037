#pragma once

#include "CORE/DataAccess/DataBase.h"
#include "Tests/DataAccess/DataBaseTestSupport.h"

#include <memory>

namespace Korvel::Testing {

/// The agent database of a test root, open through the service's data layer.
class OpenAgentDataBase {
public:
    explicit OpenAgentDataBase(TestRoot& root)
        : v2(root), database(std::make_shared<Korvel::CORE::DataBase>(v2.path.string())) {
        database->Open();
    }
    ~OpenAgentDataBase() { database->Close(); }
    OpenAgentDataBase(const OpenAgentDataBase&) = delete;
    OpenAgentDataBase& operator=(const OpenAgentDataBase&) = delete;

    /// sqlite3 CLI output for a statement on the file.
    std::string Sql(const std::string& statement) const { return Sqlite3(v2.path, statement); }

    OpenDataBaseV2 v2;
    std::shared_ptr<Korvel::CORE::DataBase> database;
};

}  // namespace Korvel::Testing
