#pragma once

#include "CORE/DataAccess/DataBase.h"
#include "Tests/Support/DataBaseTestSupport.h"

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

    /// sqlite3 CLI output for a statement on the file (waiting up to 2 s while the agent writes).
    std::string Sql(const std::string& statement) const {
        Korvel::Common::Platform::Host::HostCommandRunner runner;
        auto result =
            runner.Run({"sqlite3", {v2.path.string(), ".timeout 2000", statement}, std::nullopt, std::nullopt},
                       std::chrono::seconds(30));
        if (!result.output.empty() && result.output.back() == '\n') result.output.pop_back();
        return result.output;
    }

    OpenDataBaseV2 v2;
    std::shared_ptr<Korvel::CORE::DataBase> database;
};

}  // namespace Korvel::Testing
