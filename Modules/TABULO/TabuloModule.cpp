#include "Modules/TABULO/TabuloModule.h"

#include "Base/Common/DataAccess/AgentData.h"
#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/DataAccess/InventoryRebootTiming.h"
#include "Base/Common/Entities/Configuration/InventoryTiming.h"
#include "Base/Common/Util/Logger.h"
#include "Modules/TABULO/Actions/InventoryActions.h"
#include "Modules/TABULO/Actions/Mac/RemoteAdministration.h"
#include "Modules/TABULO/Actions/NetworkDrivesActions.h"
#include "Modules/TABULO/Actions/SurveyCompletionActions.h"
#include "Modules/TABULO/Actions/TabuloActions.h"
#include "Modules/TABULO/FILREX/Data/FilrexDataSource.h"

#include <boost/format.hpp>

#include <exception>
#include <sstream>

namespace Korvel::Tabulo {

using Korvel::Common::ActionParameters;
using Korvel::Common::ActionResponse;
using Korvel::Common::AgentConfigurationInfo;
using Korvel::Common::AgentData;
using Korvel::Common::ModuleAction;
using Korvel::Common::ModuleDependencies;
using Korvel::Common::ScheduleInfo;

const std::string TabuloModule::STORED_CONFIGURATION_KEY = "TABULO_" + Korvel::Common::COMMON_PARAMETER_CONFIGURATION;

namespace {

constexpr const char* DATA_TABLE = "DATA";
constexpr const char* FILREX_STATUS_TABLE = "FILREX2_CURRENT_STATUS";

}  // namespace

TabuloModule::TabuloModule(const std::weak_ptr<ModuleDependencies>& dependencies)
    : TabuloModule(dependencies, DefaultTabuloInventoryFactory()) {}

TabuloModule::TabuloModule(const std::weak_ptr<ModuleDependencies>& dependencies,
                           TabuloInventoryFactory inventoryFactory)
    : ActionPerformerBase(
          TABULO,
          [this](unsigned int actionCode, const ActionParameters& parameters) {
              return this->GetAction(actionCode, parameters);
          },
          dependencies),
      _dependencies(dependencies) {
    KLOG_ENTER();
    const auto locked = std::shared_ptr<ModuleDependencies>(_dependencies);
    _configuration = locked->configuration.tabulo;
    _profileId = locked->configuration.profile;

    CreateActionRunner(_actionMap, INIT_ACTION, &TabuloModule::OnInit, this);
    CreateActionRunner(_actionMap, NEW_CONFIGURATION_ACTION, &TabuloModule::OnNewConfiguration, this);

    // The groups register in this order; a later registration of a code replaces an earlier one.
    _remoteAdministration = std::make_unique<RemoteAdministration>(locked, _actionMapper, _actionMap);
    _tabuloActions = std::make_unique<TabuloActions>(locked, _actionMapper, _actionMap);
    _inventoryActions =
        std::make_unique<InventoryActions>(locked, _actionMapper, _actionMap, std::move(inventoryFactory));
    _actionGroups.push_back(std::make_unique<NetworkDrivesActions>(locked, _actionMapper, _actionMap));
    _actionGroups.push_back(std::make_unique<SurveyCompletionActions>(locked, _actionMapper, _actionMap));
    if (_codeMode == Korvel::Common::SERVICE_MODE)
        _softwareChangesChecker = std::make_unique<SoftwareChangesChecker>(_dependencies, _actionMapper, _actionMap);
    KLOG_EXIT();
}

TabuloModule::~TabuloModule() {
    KLOG_ENTER();
    _actionGroups.clear();
    _softwareChangesChecker.reset();
    _remoteAdministration.reset();
    _inventoryActions.reset();
    _tabuloActions.reset();
    KLOG_EXIT();
}

ModuleAction TabuloModule::GetAction(unsigned int actionCode, const ActionParameters& parameters) {
    return ActionPerformerBase::GetAction(actionCode, parameters, _actionMap);
}

std::vector<std::string> TabuloModule::GetOutputExtensionFiles() { return {".jsontabulo", ".jsonfilrex"}; }

ProductCodes TabuloModule::GetProductCode() { return TABULO; }

void TabuloModule::RefreshConfiguration() {
    const auto locked = std::shared_ptr<ModuleDependencies>(_dependencies);
    std::lock_guard lock(_stateMutex);
    _configuration = locked->configuration.tabulo;
    _profileId = locked->configuration.profile;
}

void TabuloModule::RunUpdateConfigurationHere(const ActionParameters& parameters) {
    // Run here rather than through IActionSystem::RunAction: a pool thread waiting for another
    // worker stalls a two-worker pool when two such waits meet.
    const ModuleAction action = GetAction(UPDATE_CONFIGURATION_ACTION, parameters);
    if (!action.GetFunction()) return;
    try {
        (void)action.GetFunction()();
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error updating the configuration: %1%") % error.what());
    } catch (...) {
        KLOG_ERR("Unknown error updating the configuration");
    }
}

ActionResponse TabuloModule::OnInit(ActionParameters& parameters) {
    KLOG_ENTER();
    ActionResponse response;
    if (_initialized.exchange(true)) {
        KLOG_INF("Module is already initializated");
        return response;
    }
    RefreshConfiguration();
    RunUpdateConfigurationHere(parameters);
    RunOneShotAction(VALIDATE_REGISTRY_KEY_ACTION, std::chrono::seconds(0), nullptr);
    if (_codeMode == Korvel::Common::USER_MODE) {
        CreateUserActions();
    } else {
        try {
            CreateModuleSchedules();
        } catch (...) {
            KLOG_ERR("Error in CreateModuleSchedules");
        }
    }
    ResumeInterruptedHarvest();
    KLOG_EXIT();
    return response;
}

void TabuloModule::ResumeInterruptedHarvest() {
    if (!Korvel::Common::V2::DataBase::ExistTable(FILREX_STATUS_TABLE)) return;
    const FilrexStatus status = V2::FilrexDataSource::GetStatus();
    if (status == FilrexStatus::NONE || status == FilrexStatus::DONE) return;
    KLOG_INF("Last Inventory didn't finish, resuming inventory now.");
    RunOneShotAction(FILREX_INVENTORY_ACTION, std::chrono::seconds(0), nullptr);
}

ActionResponse TabuloModule::OnNewConfiguration(ActionParameters& parameters) {
    KLOG_ENTER();
    if (!parameters.Exist(Korvel::Common::COMMON_PARAMETER_CONFIGURATION)) {
        KLOG_DET("There is not new configuration");
        return ActionResponse();
    }
    std::lock_guard lock(_configurationMutex);
    (void)OnInit(parameters);
    UpdateConfiguration(parameters);
    KLOG_EXIT();
    return ActionResponse();
}

void TabuloModule::UpdateConfiguration(ActionParameters& parameters) {
    KLOG_ENTER();
    const auto configuration = parameters.Get<AgentConfigurationInfo>(Korvel::Common::COMMON_PARAMETER_CONFIGURATION);
    if (!configuration.tabulo) {
        KLOG_ERR("Missing configuration");
    } else {
        std::ostringstream text;
        text << *configuration.tabulo;
        AgentData data(_dataBase, DATA_TABLE);
        const std::string stored = data.GetOptionalString(STORED_CONFIGURATION_KEY).value_or("");
        RunOneShotAction(UPDATE_CONFIGURATION_ACTION, std::chrono::seconds(0), &parameters);
        if (stored != text.str()) {
            KLOG_INF("Configuration has changed");
            {
                std::lock_guard lock(_stateMutex);
                _configuration = configuration.tabulo;
            }
            data.SetString(STORED_CONFIGURATION_KEY, text.str());
            CreateInventorySchedules();
        }
    }
    bool profileChanged = false;
    {
        std::lock_guard lock(_stateMutex);
        profileChanged = _profileId != 0 && configuration.profile != 0 && _profileId != configuration.profile;
        _profileId = configuration.profile;
    }
    if (profileChanged) {
        KLOG_INF("Profile has changed, requesting TABULO incremental inventory");
        RunOneShotAction(INCREMENTAL_INVENTORY_ACTION, std::chrono::seconds(0), nullptr);
    }
    KLOG_EXIT();
}

void TabuloModule::CreateModuleSchedules() { CreateInventorySchedules(); }

void TabuloModule::CreateInventorySchedules() {
    KLOG_ENTER();
    KLOG_INF("Rescheduling actions");
    AgentData data(_dataBase, DATA_TABLE);
    std::lock_guard lock(_stateMutex);
    if (!_configuration) return;

    struct Inventory {
        std::optional<ScheduleInfo>& schedule;
        const char* lastRunKey;
        unsigned int actionCode;
    };
    const Inventory inventories[] = {
        {_configuration->tabuloInventory, "TABULO_INVENTORY", INCREMENTAL_INVENTORY_ACTION},
        {_configuration->filrexIncremental, "FILREX_INVENTORY_INCREMENTAL", FILREX_INCREMENTAL_ACTION},
        {_configuration->filrexInventory, "FILREX_INVENTORY", FILREX_INVENTORY_ACTION},
    };
    for (const auto& inventory : inventories) {
        if (!inventory.schedule) continue;
        // A first start is told by the missing last-run time, not by the next run: with a period
        // of 0 the next-run rule gives the epoch even after earlier runs.
        const bool firstStart = Korvel::Common::V2::DataBase::GetDataTable(inventory.lastRunKey) == 0;
        const auto next = firstStart ? std::chrono::system_clock::time_point{}
                                     : CheckInventoryNextExecutionReboot(inventory.lastRunKey, inventory.schedule);
        const bool totalInventoryExtras = firstStart && inventory.actionCode == INCREMENTAL_INVENTORY_ACTION;
        if (next != std::chrono::system_clock::time_point{}) {
            inventory.schedule->startTime = std::chrono::floor<std::chrono::seconds>(next);
        } else {
            inventory.schedule = CheckInventoryNextExecutionInit(inventory.schedule);
            if (totalInventoryExtras) RunOneShotAction(TOTAL_INVENTORY_ACTION, std::chrono::seconds(0), nullptr);
        }
        ReplacePeriodicAction(inventory.actionCode, data, &*inventory.schedule);
        if (totalInventoryExtras)
            CreatePeriodicAction(SCHEDULE_TOTAL_INVENTORY_ACTION, data, PERIOD_TOTAL_INVENTORY, DELAY_TOTAL_INVENTORY);
    }
    if (_configuration->synchronization)
        ReplacePeriodicAction(PENDING_TASKS_ACTION, data, &*_configuration->synchronization);
    KLOG_EXIT();
}

void TabuloModule::CreateUserActions() {
    KLOG_INF("Create user actions");
    AgentData data(_dataBase, DATA_TABLE);
    ReplacePeriodicAction(NETWORK_DRIVES_ACTION, data, PERIOD_GET_NET_DRIVES, DELAY_GET_NET_DRIVES);
}

}  // namespace Korvel::Tabulo
