#pragma once

#include "Base/Common/ActionSystem/ActionParameters.h"
#include "Base/Common/ActionSystem/ActionResponseTable.h"
#include "Base/Common/ActionSystem/ActionSystemTypes.h"
#include "Base/Common/ActionSystem/IActionSystem.h"
#include "Base/Common/ActionSystem/ProductCodes.h"
#include "Base/Common/Entities/TaskRequest.h"
#include "Base/Common/Entities/TaskResponse.h"
#include "Base/Common/IdentificationSystem/IIdentificationSystem.h"
#include "Base/Common/ModuleSystem/IModule.h"
#include "CORE/ModuleSystem/IModuleValidator.h"

#include <boost/property_tree/ptree.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Korvel::CORE {

/// The channel an administration task came through: it decides the wording of the log lines, who
/// writes the answer's GUID and how result texts are encoded.
enum class AdministrationChannel { Hub, Rest };

/// Runs one administration task at once on the module of its product and fills the task answer
/// with the action's result. Shared by the hub channel and the local "/task" endpoint.
class Administration {
public:
    /// Text that replaces the value of a secret task parameter in log lines.
    static constexpr const char* MASK = "??????";
    /// Deepest nesting of arrays and objects read from outside: the JSON readers and writers recurse
    /// once per level, so deeper texts are refused before they are parsed. A task needs four.
    static constexpr std::size_t MAX_NESTING = 64;

    /// Whether the JSON text nests arrays and objects at most MAX_NESTING deep (not a syntax check).
    static bool IsNestingAllowed(std::string_view text);

    /// All four references are weak; the GUID is read once, here (empty when the identity is gone).
    Administration(std::weak_ptr<Common::IActionSystem> actionSystem, std::weak_ptr<IModuleValidator> validator,
                   std::weak_ptr<Common::IModule> coreModule,
                   std::weak_ptr<Common::IIdentificationSystem> identification,
                   AdministrationChannel channel = AdministrationChannel::Hub);

    /// Reads a task from its tree. Throws the property tree's errors for a task that lacks a required
    /// member, and std::invalid_argument for a parameter value that is not Base64.
    static std::unique_ptr<Common::TaskRequest> ReadTask(const boost::property_tree::ptree& tree);

    /// Runs an immediate task and fills `response`; a task with a date is refused (status 9), a
    /// product without a valid module gets 10, a gone collaborator 8. Blocks while the action runs.
    boost::property_tree::ptree PerformTask(const std::unique_ptr<Common::TaskRequest>& task,
                                            Common::TaskResponse& response);

    /// The task's parameters as wide texts, with its request id (when above 0) and product code.
    Common::ActionParameters GetParameters(const Common::TaskRequest& task) const;
    /// Whether the task carries a usable date (a scheduled task); logs when it has none or a bad one.
    bool GetNextExecutionTime(const Common::TaskRequest& task) const;
    /// The core module for product 0, else the valid module of the product; null when none.
    std::shared_ptr<Common::IModule> GetModuleForRequest(ProductCodes code,
                                                         const std::shared_ptr<Common::IModule>& coreModule,
                                                         const std::shared_ptr<IModuleValidator>& validator) const;
    /// "names" from row 0 of a table with titles.
    void InsertNamesIntoResponse(const Common::ActionResponseTable& table, Common::TaskResponse& response) const;
    /// "values": one entry per non-empty data row, when the table has at least two rows.
    void InsertValuesIntoResponse(const Common::ActionResponseTable& table, Common::TaskResponse& response) const;
    /// One row as Base64 texts, one per cell.
    std::vector<std::string> InsertRowIntoResponse(const Common::ActionResponseTable::Row& row) const;

    /// The GUID read at construction.
    const std::string& GetGuid() const { return _guid; }

private:
    std::string CellText(const Common::ActionSystemTypes::VariantProperty& cell) const;

    std::weak_ptr<Common::IActionSystem> _actionSystem;
    std::weak_ptr<IModuleValidator> _validator;
    std::weak_ptr<Common::IModule> _coreModule;
    std::weak_ptr<Common::IIdentificationSystem> _identification;
    AdministrationChannel _channel;
    std::string _guid;
};

}  // namespace Korvel::CORE
