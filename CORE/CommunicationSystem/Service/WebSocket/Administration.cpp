#include "CORE/CommunicationSystem/Service/WebSocket/Administration.h"

#include "Base/Common/Entities/TaskResponseInfo.h"
#include "Base/Common/Platform/NestingLimit.h"
#include "Base/Common/Security/Base64.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/WxStringFromStdString.h"
#include "Base/Common/Util/WxStringFunctions.h"

#include <boost/format.hpp>

#include <stdexcept>

namespace Korvel::CORE {

namespace {

using Common::TaskResponseInfo;
namespace Kinds = Common::ActionSystemTypes;

// The wide text in the current locale's multibyte encoding.
std::string AdministrationNarrowText(const wxString& text) {
    const wxScopedCharBuffer buffer = text.mb_str(wxConvLibc);
    return std::string(buffer.data(), buffer.length());
}

}  // namespace

Administration::Administration(std::weak_ptr<Common::IActionSystem> actionSystem,
                               std::weak_ptr<IModuleValidator> validator, std::weak_ptr<Common::IModule> coreModule,
                               std::weak_ptr<Common::IIdentificationSystem> identification,
                               AdministrationChannel channel)
    : _actionSystem(std::move(actionSystem)),
      _validator(std::move(validator)),
      _coreModule(std::move(coreModule)),
      _identification(std::move(identification)),
      _channel(channel) {
    if (const auto identity = _identification.lock()) _guid = identity->GetGuid();
}

bool Administration::IsNestingAllowed(std::string_view text) {
    return Common::NestingLimit::FindTooDeepJson(text, MAX_NESTING) == std::string_view::npos;
}

std::unique_ptr<Common::TaskRequest> Administration::ReadTask(const boost::property_tree::ptree& tree) {
    auto task = std::make_unique<Common::TaskRequest>(tree);
    // The reader decodes what it can of a value; a value that is not Base64 as a whole is refused.
    for (const auto& [name, value] : tree.get_child(Common::DATA_FIELD_NAME).get_child(Common::PARAMETERS_FIELD_NAME))
        if (!value.empty() || !IsBase64(value.data()))
            throw std::invalid_argument("parameter " + name + " is not Base64");
    return task;
}

boost::property_tree::ptree Administration::PerformTask(const std::unique_ptr<Common::TaskRequest>& task,
                                                        Common::TaskResponse& response) {
    const bool hub = _channel == AdministrationChannel::Hub;
    const auto actionSystem = _actionSystem.lock();
    const auto validator = _validator.lock();
    const auto coreModule = _coreModule.lock();
    if (!actionSystem || !validator || !coreModule || !task) {
        response.taskStatus = TaskResponseInfo::FAILED;
        if (hub) KLOG_ERR("WebSocket PerformTask: invalid pointers");
        return static_cast<boost::property_tree::ptree>(response);
    }
    if (hub) response.guid = _guid;
    const Common::ActionParameters parameters = GetParameters(*task);
    const bool scheduled = GetNextExecutionTime(*task);
    const auto module = GetModuleForRequest(task->applicationCode, coreModule, validator);
    if (!module) {
        response.taskStatus = TaskResponseInfo::NO_VALID_MODULE;
        KLOG_ERR(std::string(hub ? "WebSocket" : "REST") +
                 " PerformTask: Unable to run no valid module for task, TaskNotSupported");
        return static_cast<boost::property_tree::ptree>(response);
    }
    const Common::ModuleAction action = module->GetAction(task->actionCode, parameters);
    if (scheduled) {
        KLOG_ERR("No more notification by this WS, please update your conserver in order to use new protocol");
        response.taskStatus = TaskResponseInfo::NOT_RUN_HERE;
        return static_cast<boost::property_tree::ptree>(response);
    }
    if (hub)
        KLOG_INF(boost::format("WebSocket Initiating attempted enforcement of the action : %1%") % task->taskName);
    else
        KLOG_INF("REST Attemping to run sync action");
    const Common::ActionResponse result = actionSystem->RunAction(action);
    if (hub) KLOG_INF(boost::format("WebSocket Attemping to run sync action: %1%") % task->taskName);
    response.actionCode = static_cast<std::int32_t>(task->actionCode);
    response.applicationCode = static_cast<std::int32_t>(task->applicationCode);
    if (const auto& message = result.GetMessage()) {
        response.taskStatus = TaskResponseInfo::FAILED;
        response.errorMessage = *message;
    } else {
        response.taskStatus = TaskResponseInfo::SUCCESS;
    }
    InsertNamesIntoResponse(result.GetTable(), response);
    InsertValuesIntoResponse(result.GetTable(), response);
    return static_cast<boost::property_tree::ptree>(response);
}

Common::ActionParameters Administration::GetParameters(const Common::TaskRequest& task) const {
    Common::ActionParameters parameters;
    for (const auto& [name, value] : task.parameters) parameters.Set(name, WxStringFromStdString(value));
    if (task.id > 0) parameters.Set(Common::COMMON_PARAMETER_REQUEST_ID, static_cast<std::uint32_t>(task.id));
    parameters.Set(Common::COMMON_PARAMETER_PRODUCT_CODE, static_cast<std::uint32_t>(task.applicationCode));
    return parameters;
}

bool Administration::GetNextExecutionTime(const Common::TaskRequest& task) const {
    if (!task.schedule.date) {
        KLOG_DBG("Unable to GetNextExecutionTime scheduledDate is null");
        return false;
    }
    // The calendar conversion's failure value.
    if (task.schedule.date->time_since_epoch() == std::chrono::seconds(-1)) {
        KLOG_ERR("Unable to GetNextExecutionTime scheduledDate is invalid");
        return false;
    }
    return true;
}

std::shared_ptr<Common::IModule> Administration::GetModuleForRequest(
    ProductCodes code, const std::shared_ptr<Common::IModule>& coreModule,
    const std::shared_ptr<IModuleValidator>& validator) const {
    if (code == AGENT) return coreModule;
    auto module = validator->GetValidModule(code).lock();
    if (!module) KLOG_ERR(boost::format("GetModuleForRequest: Module %1% expired") % static_cast<int>(code));
    return module;
}

void Administration::InsertNamesIntoResponse(const Common::ActionResponseTable& table,
                                             Common::TaskResponse& response) const {
    if (!table.HasTitles()) return;
    if (table.CountRows() == 0) {
        KLOG_DBG("No names in response");
        return;
    }
    std::vector<std::string> names;
    for (const auto& cell : table.GetRow(0)) {
        if (cell.which() != Kinds::WideString) {
            KLOG_ERR("Invalid type in name of response");
            continue;
        }
        const std::string name = AdministrationNarrowText(Kinds::GetVariantPropertyValue<wxString>(cell));
        KLOG_DBG(boost::format("Add response name: %s") % name);
        names.push_back(name);
    }
    response.names = std::move(names);
}

void Administration::InsertValuesIntoResponse(const Common::ActionResponseTable& table,
                                              Common::TaskResponse& response) const {
    if (table.CountRows() < 2) {
        KLOG_DBG("No values in response");
        return;
    }
    std::vector<std::vector<std::string>> values;
    for (std::size_t index = table.HasTitles() ? 1 : 0; index < table.CountRows(); ++index) {
        const auto& row = table.GetRow(index);
        if (row.empty()) continue;
        values.push_back(InsertRowIntoResponse(row));
    }
    response.values = std::move(values);
}

std::vector<std::string> Administration::InsertRowIntoResponse(const Common::ActionResponseTable::Row& row) const {
    std::vector<std::string> cells;
    cells.reserve(row.size());
    for (const auto& cell : row) {
        std::string text = CellText(cell);
        // The endpoint sends UTF-8 whatever the cell held: 8-bit text is taken one byte per character.
        if (_channel == AdministrationChannel::Rest) text = ToUtf8(WxStringFromStdString(text));
        cells.push_back(text.empty() ? std::string() : Base64Encode(text));
    }
    return cells;
}

std::string Administration::CellText(const Common::ActionSystemTypes::VariantProperty& cell) const {
    switch (cell.which()) {
        case Kinds::WideString:
            return AdministrationNarrowText(Kinds::GetVariantPropertyValue<wxString>(cell));
        case Kinds::ByteString:
            return Kinds::GetVariantPropertyValue<std::string>(cell);
        case Kinds::ConfigurationInfo:
            KLOG_ERR("TYPE_AgentConfigurationInfo not supported in ws");
            return {};
        case Kinds::TimePoint:
            KLOG_ERR("TYPE_chrono_type_point not supported in ws");
            return {};
        case Kinds::Bool:
        case Kinds::UnsignedInt:
        case Kinds::UnsignedLong:
        case Kinds::Int:
        case Kinds::Long:
        case Kinds::Float:
        case Kinds::Double:
            return Common::VariantPropertyToString(cell);
        default:
            KLOG_ERR("Unknown type not supported in ws");
            return {};
    }
}

}  // namespace Korvel::CORE
