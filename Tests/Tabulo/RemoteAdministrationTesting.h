#pragma once

#include "Base/Common/ActionSystem/ActionResponse.h"
#include "Tests/Support/DataBaseTestSupport.h"
#include "Tests/Tabulo/TabuloActionsTesting.h"

#include <boost/variant/get.hpp>

#include <string>
#include <vector>

namespace Korvel::Testing {

/// The service's asset-inventory module with its remote administration, the log at every level.
class RemoteAdministrationFixture : public TabuloActionsFixture {
protected:
    using Rows = std::vector<std::vector<std::string>>;

    RemoteAdministrationFixture() {
        LogAtLevel(7);
        Module(Korvel::Common::SERVICE_MODE);
    }

    /// A server task's parameters with the wide-text values.
    static Korvel::Common::ActionParameters TaskWith(const std::vector<std::pair<std::string, std::string>>& values) {
        auto parameters = Task();
        for (const auto& [name, value] : values) parameters.Set(name, wxString::FromUTF8(value));
        return parameters;
    }

    /// The table's rows as UTF-8 texts (a cell of another kind fails the test).
    static Rows Cells(const Korvel::Common::ActionResponse& response) {
        Rows rows;
        for (const auto& row : response.GetTable().GetRows()) {
            rows.emplace_back();
            for (const auto& cell : row) {
                const auto* text = boost::get<wxString>(&cell);
                EXPECT_NE(text, nullptr) << "a cell that is not wide text";
                rows.back().push_back(text ? text->utf8_string() : std::string());
            }
        }
        return rows;
    }

    /// The message of the response, "" when it has none.
    static std::string Message(const Korvel::Common::ActionResponse& response) {
        return response.GetMessage().value_or("");
    }

    /// The task statuses queued after the first `seen` ones.
    std::vector<TaskStatus> StatusesSince(std::size_t seen) const {
        auto statuses = Statuses();
        statuses.erase(statuses.begin(),
                       statuses.begin() + static_cast<std::ptrdiff_t>(std::min(seen, statuses.size())));
        return statuses;
    }

    /// The level of every log line holding `text`.
    std::vector<std::string> Levels(const std::string& text) const {
        std::vector<std::string> levels;
        for (const auto& line : Lines(text)) levels.push_back(line.level);
        return levels;
    }
};

}  // namespace Korvel::Testing
