#include "Modules/TABULO/Actions/InventoryActions.h"

#include "Base/Common/DataAccess/AgentData.h"
#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Entities/Configuration/AgentConfigurationInfo.h"
#include "Base/Common/Entities/OperatingSystemType.h"
#include "Base/Common/Outbox/OutboxChain.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "Modules/TABULO/Actions/NetworkDrivesActions.h"
#include "Modules/TABULO/DataAccess/TabuloDataSourceV2.h"
#include "Modules/TABULO/FILREX/FilrexInventory.h"
#include "Modules/TABULO/TabuloInventory.h"

#include <boost/algorithm/string/join.hpp>
#include <boost/format.hpp>

#include <cctype>
#include <ctime>
#include <exception>
#include <filesystem>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace Korvel::Tabulo {

using Korvel::Common::ActionParameters;
using Korvel::Common::ActionResponse;
using Korvel::Common::AgentConfigurationInfo;
using Korvel::Common::AgentData;
using Korvel::Common::TaskResponseInfo;
using V2::ConfigScan;

const std::string InventoryActions::STORED_CONFIGURATION_KEY =
    "TABULO_ACTIONS_LOCAL_" + Korvel::Common::COMMON_PARAMETER_CONFIGURATION;

namespace {

constexpr const char* INVENTORY_DATA_TABLE = "DATA";
constexpr const char* TABULO_INVENTORY_KEY = "TABULO_INVENTORY";
constexpr const char* FILREX_INVENTORY_KEY = "FILREX_INVENTORY";
constexpr const char* FILREX_INVENTORY_INCREMENTAL_KEY = "FILREX_INVENTORY_INCREMENTAL";
constexpr const char* FILREX_BASELINE_TABLE = "FILREX2_LAST_INVENTORY";
constexpr const char* INVENTORY_RUNNING = "TABULO Inventory already running";
constexpr const char* INVENTORY_NOT_STARTED = "TABULO Inventory not started";
constexpr const char* HARVEST_RUNNING = "FILREX Inventory already running";
constexpr const char* HARVEST_BLOCKED = "FILREX incremental inventory is blocked due FILREX complet executed today";
constexpr const char* HARVEST_WAIT = "FILREX is running, kindly wait until it finishes";
constexpr const char* NO_HARVEST_CONFIGURATION = "FILREX doesn't have a valid configuration";
constexpr const char* HARVEST_FAILED = "There was an error in FILREX Inventory";
constexpr const char* NO_BASELINE = "FILREX2_LAST_INVENTORY table is empty, FILREX Total will run instead";

std::chrono::system_clock::time_point InventoryNow() { return Korvel::Common::Platform::Clock().Now(); }

std::int32_t InventoryUnixNow() {
    return static_cast<std::int32_t>(
        std::chrono::duration_cast<std::chrono::seconds>(InventoryNow().time_since_epoch()).count());
}

/// The calendar fields of a Unix time in UTC.
std::tm UtcCalendar(std::time_t time) {
    std::tm fields{};
    if (!gmtime_r(&time, &fields)) throw std::runtime_error("the time has no UTC calendar date");
    return fields;
}

/// The configuration list as a set, without empty entries.
std::set<std::string> NonEmptyEntries(const std::vector<std::string>& entries) {
    std::set<std::string> texts;
    for (const auto& entry : entries)
        if (!entry.empty()) texts.insert(entry);
    return texts;
}

std::string WithCase(std::string text, int (*convert)(int)) {
    for (char& byte : text) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x80) byte = static_cast<char>(convert(value));
    }
    return text;
}

}  // namespace

namespace {

/// Builds the run only when it starts, so that a failure while the sections are gathered is
/// reported as the run's failure.
class InventoryRun : public ITabuloInventoryGenerator {
public:
    InventoryRun(std::weak_ptr<Korvel::Common::IDataBase> database,
                 std::weak_ptr<Korvel::Common::IIdentificationSystem> identification,
                 const Korvel::Common::TabuloConfigurationInfo& configuration,
                 const Korvel::Common::CommunicationsInfo& communication, std::int32_t profileId)
        : _database(std::move(database)),
          _identification(std::move(identification)),
          _configuration(configuration),
          _communication(communication),
          _profileId(profileId) {}

    void GenerateInventory(bool incremental) override {
        TabuloInventory(_database, _identification, _configuration, _communication, _profileId)
            .GenerateInventory(incremental);
    }

private:
    std::weak_ptr<Korvel::Common::IDataBase> _database;
    std::weak_ptr<Korvel::Common::IIdentificationSystem> _identification;
    Korvel::Common::TabuloConfigurationInfo _configuration;
    Korvel::Common::CommunicationsInfo _communication;
    std::int32_t _profileId;
};

}  // namespace

TabuloInventoryFactory DefaultTabuloInventoryFactory() {
    return [](std::weak_ptr<Korvel::Common::IDataBase> database,
              std::weak_ptr<Korvel::Common::IIdentificationSystem> identification,
              const Korvel::Common::TabuloConfigurationInfo& configuration,
              const Korvel::Common::CommunicationsInfo& communication,
              std::int32_t profileId) -> std::unique_ptr<ITabuloInventoryGenerator> {
        return std::make_unique<InventoryRun>(std::move(database), std::move(identification), configuration,
                                              communication, profileId);
    };
}

InventoryActions::InventoryActions(std::weak_ptr<Korvel::Common::ModuleDependencies> dependencies,
                                   const ActionMapper& mapper, ActionMap& map, TabuloInventoryFactory inventoryFactory)
    : ActionPerformerBase(TABULO, mapper, dependencies), _inventoryFactory(std::move(inventoryFactory)) {
    KLOG_ENTER();
    {
        const std::shared_ptr<Korvel::Common::ModuleDependencies> locked(_moduleDependencies);
        _configuration = locked->configuration.tabulo;
        _communication = locked->configuration.communication;
        _profileId = static_cast<std::int32_t>(locked->configuration.profile);
    }
    // The module's own relay, created later, registers the same codes again and takes them over.
    _children.push_back(std::make_unique<NetworkDrivesActions>(dependencies, mapper, map));
    if (_codeMode == Korvel::Common::SERVICE_MODE) {
        try {
            _guid = std::shared_ptr<Korvel::Common::IIdentificationSystem>(_identificationSystem)->GetGuid();
        } catch (const std::exception&) {
            KLOG_WRN("GUID not available");
            _guid.clear();
        }
        CreateActionRunner(map, UPDATE_CONFIGURATION_ACTION, &InventoryActions::OnUpdateConfiguration, this);
        CreateActionRunner(map, TOTAL_INVENTORY_ACTION, &InventoryActions::DoTabuloInventoryV2, this);
        CreateActionRunner(map, INCREMENTAL_INVENTORY_ACTION, &InventoryActions::DoTabuloIncrementalInventory, this);
        CreateActionRunner(map, FILREX_INVENTORY_ACTION, &InventoryActions::OnFilrexInventoryV2, this);
        CreateActionRunner(map, FILREX_ON_DEMAND_ACTION, &InventoryActions::OnFilrexInventoryOnDemandV2, this);
        CreateActionRunner(map, FILREX_INCREMENTAL_ON_DEMAND_ACTION,
                           &InventoryActions::DoFilrexInventoryIncrementalOnDemandV2, this);
        CreateActionRunner(map, FILREX_INCREMENTAL_ACTION, &InventoryActions::DoFilrexInventoryIncrementalV2, this);
        CreateActionRunner(map, FILREX_RUN_ACTION, &InventoryActions::FilrexInventoryInitV2, this);
        CreateActionRunner(map, SAVE_OPERATING_SYSTEM_TYPE_ACTION, &InventoryActions::OnSaveOperatingSystemType, this);
        ActionParameters none;
        try {
            (void)OnSaveOperatingSystemType(none);
        } catch (const std::exception& error) {
            // The module is built all the same; the next start records the type.
            KLOG_ERR(boost::format("Unable to record the device type: %1%") % error.what());
        }
    }
    KLOG_EXIT();
}

InventoryActions::~InventoryActions() = default;

InventoryActions::Settings InventoryActions::CurrentSettings() {
    std::lock_guard lock(_configurationMutex);
    return Settings{_configuration, _communication, _profileId};
}

ActionResponse InventoryActions::OnUpdateConfiguration(ActionParameters& parameters) {
    KLOG_ENTER();
    if (!parameters.Exist(Korvel::Common::COMMON_PARAMETER_CONFIGURATION)) return ActionResponse();
    const auto configuration = parameters.Get<AgentConfigurationInfo>(Korvel::Common::COMMON_PARAMETER_CONFIGURATION);
    std::lock_guard lock(_configurationMutex);
    _profileId = static_cast<std::int32_t>(configuration.profile);
    if (!configuration.tabulo) {
        KLOG_ERR("missing configuration");
        return ActionResponse();
    }
    _configuration = configuration.tabulo;
    std::ostringstream text;
    text << *configuration.tabulo;
    AgentData data(_dataBase, INVENTORY_DATA_TABLE);
    if (!data.SetString(STORED_CONFIGURATION_KEY, text.str()))
        KLOG_ERR(boost::format("Unable to store %1%") % STORED_CONFIGURATION_KEY);
    KLOG_EXIT();
    return ActionResponse();
}

void InventoryActions::RequestTokenRetry() {
    if (_tokenRetryPending.exchange(true)) return;
    const std::shared_ptr<Korvel::Common::IActionSystem> actionSystem(_actionSystem);
    // RunOneShotAction's short-delay road, with the pending flag cleared after the wait and before
    // the inventory is queued again: a run that still finds no token asks for the next retry.
    ActionParameters retry;
    retry.Set<std::uint32_t>(PARAMETER_ACTION_CODE_DELAY, static_cast<std::uint32_t>(TOKEN_RETRY_DELAY.count()));
    retry.Set<std::uint32_t>(PARAMETER_ACTION_CODE, TOTAL_INVENTORY_ACTION);
    Korvel::Common::ModuleAction action(retry);
    action.SetFunction([this, retry]() mutable {
        Korvel::Common::Platform::Sleeper().SleepFor(TOKEN_RETRY_DELAY);
        _tokenRetryPending = false;
        std::shared_ptr<Korvel::Common::IActionSystem>(_actionSystem)
            ->RunActionAsync(_actionMapper(TOTAL_INVENTORY_ACTION, retry));
        return ActionResponse();
    });
    try {
        actionSystem->RunActionAsync(action);
    } catch (...) {
        _tokenRetryPending = false;
        throw;
    }
}

ActionResponse InventoryActions::DoTabuloInventoryV2(ActionParameters& parameters) {
    KLOG_ENTER();
    std::unique_lock lock(_inventoryMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        KLOG_WRN(INVENTORY_RUNNING);
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, INVENTORY_RUNNING);
        return ActionResponse();
    }
    const std::string token = std::shared_ptr<Korvel::Common::IIdentificationSystem>(_identificationSystem)->GetToken();
    if (token.empty()) {
        KLOG_INF("The token is null, tabulo Inventory not started");
        RequestTokenRetry();
        return ActionResponse();
    }
    const Settings settings = CurrentSettings();
    std::unique_ptr<ITabuloInventoryGenerator> inventory;
    if (settings.configuration && settings.communication && _inventoryFactory)
        inventory = _inventoryFactory(_dataBase, _identificationSystem, *settings.configuration,
                                      *settings.communication, settings.profileId);
    if (!inventory) {
        KLOG_ERR(boost::format("%1%: no inventory generator for this configuration") % INVENTORY_NOT_STARTED);
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, INVENTORY_NOT_STARTED);
        return ActionResponse();
    }
    SendStatusForProgrammedTask(parameters, TaskResponseInfo::IN_PROGRESS, nullptr);
    const bool incremental =
        parameters.Exist(PARAMETER_TABULO_INCREMENTAL) && parameters.Get<bool>(PARAMETER_TABULO_INCREMENTAL);
    KLOG_INF(incremental ? "Generating TABULO incremental inventory..." : "Generating TABULO inventory...");
    try {
        inventory->GenerateInventory(incremental);
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("TABULO Inventory failed: %1%") % error.what());
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, error.what());
        return ActionResponse();
    }
    if (!Korvel::Common::V2::DataBase::SetDataTable(TABULO_INVENTORY_KEY, InventoryUnixNow()))
        KLOG_ERR(boost::format("Unable to store %1%") % TABULO_INVENTORY_KEY);
    KLOG_INF(incremental ? "TABULO incremental Inventory finished" : "TABULO Inventory finished");
    RiseNewFileOnOutbox();
    SendStatusForProgrammedTask(parameters, TaskResponseInfo::SUCCESS, nullptr);
    KLOG_EXIT();
    return ActionResponse();
}

ActionResponse InventoryActions::DoTabuloIncrementalInventory(ActionParameters& parameters) {
    KLOG_ENTER();
    SendStatusForProgrammedTask(parameters, TaskResponseInfo::IN_PROGRESS, nullptr);
    parameters.Set<bool>(PARAMETER_TABULO_INCREMENTAL, true);
    if (Korvel::Common::V2::DataBase::GetDataTable(TABULO_INVENTORY_KEY) != 0) {
        (void)DoTabuloInventoryV2(parameters);
    } else {
        // No inventory ever finished: the first one is a full inventory.
        RunOneShotAction(TOTAL_INVENTORY_ACTION, std::chrono::seconds(0), nullptr);
    }
    KLOG_EXIT();
    return ActionResponse();
}

template <typename Decide>
void InventoryActions::UnderHarvestLock(ActionParameters& parameters, Decide&& decide) {
    std::unique_lock lock(_harvestMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        KLOG_WRN(HARVEST_RUNNING);
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, HARVEST_RUNNING);
        return;
    }
    try {
        decide();
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("FILREX Inventory not started: %1%") % error.what());
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, error.what());
    }
}

ActionResponse InventoryActions::OnFilrexInventoryV2(ActionParameters& parameters) {
    KLOG_ENTER();
    UnderHarvestLock(parameters, [&] {
        if (blockInventoryFilrexV2()) {
            SendStatusForProgrammedTask(parameters, TaskResponseInfo::SKIPPED_INVENTORY_RUNNING, nullptr);
            return;
        }
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::IN_PROGRESS, nullptr);
        (void)Korvel::Common::V2::DataBase::SetDataTable(FILREX_INVENTORY_KEY, InventoryUnixNow());
        (void)StartFilrexInventoryV2(false, parameters);
    });
    KLOG_EXIT();
    return ActionResponse();
}

ActionResponse InventoryActions::OnFilrexInventoryOnDemandV2(ActionParameters& parameters) {
    KLOG_ENTER();
    UnderHarvestLock(parameters, [&] {
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::IN_PROGRESS, nullptr);
        (void)StartFilrexInventoryV2(false, parameters);
    });
    KLOG_EXIT();
    return ActionResponse();
}

ActionResponse InventoryActions::DoFilrexInventoryIncrementalOnDemandV2(ActionParameters& parameters) {
    KLOG_ENTER();
    UnderHarvestLock(parameters, [&] {
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::IN_PROGRESS, nullptr);
        if (Korvel::Common::V2::DataBase::IsTableEmpty(FILREX_BASELINE_TABLE)) {
            KLOG_WRN(NO_BASELINE);
            (void)StartFilrexInventoryV2(false, parameters);
        } else {
            (void)StartFilrexInventoryV2(true, parameters);
        }
    });
    KLOG_EXIT();
    return ActionResponse();
}

ActionResponse InventoryActions::DoFilrexInventoryIncrementalV2(ActionParameters& parameters) {
    KLOG_ENTER();
    UnderHarvestLock(parameters, [&] {
        const std::int32_t started = InventoryUnixNow();
        if (blockInventoryFilrexV2()) {
            SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, HARVEST_BLOCKED);
            KLOG_WRN(HARVEST_BLOCKED);
            return;
        }
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::IN_PROGRESS, nullptr);
        if (Korvel::Common::V2::DataBase::IsTableEmpty(FILREX_BASELINE_TABLE)) {
            KLOG_WRN(NO_BASELINE);
            (void)StartFilrexInventoryV2(false, parameters);
            (void)Korvel::Common::V2::DataBase::SetDataTable(FILREX_INVENTORY_KEY, started);
        } else {
            (void)StartFilrexInventoryV2(true, parameters);
            (void)Korvel::Common::V2::DataBase::SetDataTable(FILREX_INVENTORY_INCREMENTAL_KEY, started);
        }
    });
    KLOG_EXIT();
    return ActionResponse();
}

bool InventoryActions::blockInventoryFilrexV2() {
    try {
        const std::tm last =
            UtcCalendar(static_cast<std::time_t>(TabuloDataSourceV2::getFilrexCompletoLastInventory()));
        const std::tm today = UtcCalendar(std::chrono::system_clock::to_time_t(InventoryNow()));
        return last.tm_mday == today.tm_mday && last.tm_mon == today.tm_mon && last.tm_year == today.tm_year;
    } catch (const std::exception& error) {
        KLOG_WRN(boost::format("No se pudo comparar la fecha del útlimo inventario FILREX completo. %1%") %
                 error.what());
        return false;
    }
}

bool InventoryActions::StartFilrexInventoryV2(bool incremental, ActionParameters& parameters) {
    // A refusal ends the task the handler reported as started.
    const auto refuse = [this, &parameters](const char* reason) {
        KLOG_WRN(reason);
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, reason);
        return false;
    };
    if (_currentRun) return refuse(HARVEST_WAIT);
    if (!CurrentSettings().configuration) return refuse(NO_HARVEST_CONFIGURATION);
    KLOG_INF(boost::format("FILREX Inventory Started: %1%") % (incremental ? 1 : 0));
    _currentRun = std::make_unique<V2::FilrexInventory>(
        [this](const std::string& path) { OnFilrexInventoryFinishV2(path); }, _guid);
    _runState = HarvestRun::Prepared;
    try {
        ConfigureFilrexV2();
        parameters.Set<bool>(PARAMETER_INCREMENTAL, incremental);
        RunOneShotAction(FILREX_RUN_ACTION, std::chrono::seconds(0), &parameters);
    } catch (...) {
        // A run that was never handed to 1060 would refuse every later harvest.
        _currentRun.reset();
        _runState = HarvestRun::None;
        throw;
    }
    return true;
}

void InventoryActions::ConfigureFilrexV2() {
    const auto configuration = CurrentSettings().configuration;
    if (!configuration) return;
    V2::FilrexInventory& run = *_currentRun;
    run.SetConfig(ConfigScan::ExcludeFile, NonEmptyEntries(configuration->excludedFiles));
    run.SetConfig(ConfigScan::ExcludePath, NonEmptyEntries(configuration->excludedPaths));
    run.SetConfig(ConfigScan::IncludeExtension, NonEmptyEntries(configuration->extensionToScan));
    const auto inventory =
        std::shared_ptr<Korvel::Common::IIdentificationSystem>(_identificationSystem)->GetFirstInventory();
    const std::set<std::string> roots = V2::FilrexInventory::GetDevices(inventory.disks);
    std::set<std::string> executables;
    for (const auto& entry : NonEmptyEntries(configuration->executablesToScan))
        if (entry != "EXE" && entry != "CPL") executables.insert(entry);
    run.AddConfig(ConfigScan::IncludeExtension, executables);
    run.AddConfig(ConfigScan::IncludePath, roots);
    CompleteExtensionToScanV2();
    PrintLogConfigV2(ConfigScan::ExcludeFile, "Exclude file");
    PrintLogConfigV2(ConfigScan::ExcludePath, "Exclude path");
    PrintLogConfigV2(ConfigScan::IncludeExtension, "Include extension");
    PrintLogConfigV2(ConfigScan::IncludePath, "Include path");
}

void InventoryActions::CompleteExtensionToScanV2() {
    std::set<std::string> completed;
    for (std::string entry : _currentRun->GetConfig(ConfigScan::IncludeExtension)) {
        if (entry.empty() || entry.front() != '.') entry.insert(entry.begin(), '.');
        // "." alone names no extension: it could only match names ending in a dot.
        if (entry == ".") continue;
        completed.insert(WithCase(entry, &std::toupper));
        completed.insert(WithCase(entry, &std::tolower));
    }
    _currentRun->SetConfig(ConfigScan::IncludeExtension, completed);
}

void InventoryActions::PrintLogConfigV2(ConfigScan kind, const std::string& label) {
    const std::set<std::string> entries = _currentRun->GetConfig(kind);
    KLOG_INF(boost::format("FILREX config for %1%: [%2%]") % label %
             boost::algorithm::join(std::vector<std::string>(entries.begin(), entries.end()), ", "));
}

ActionResponse InventoryActions::FilrexInventoryInitV2(ActionParameters& parameters) {
    KLOG_ENTER();
    V2::FilrexInventory* run = nullptr;
    {
        // Prepared becomes running here, once: a second 1060 finds a running run and leaves.
        std::lock_guard lock(_harvestMutex);
        if (!_currentRun || _runState != HarvestRun::Prepared) return ActionResponse();
        _runState = HarvestRun::Running;
        _harvestDelivered = false;
        run = _currentRun.get();
    }
    // The run is released when this handler ends, however it ends.
    const std::shared_ptr<void> release(nullptr, [this](void*) {
        std::lock_guard lock(_harvestMutex);
        _currentRun.reset();
        _runState = HarvestRun::None;
    });
    const bool incremental = parameters.Exist(PARAMETER_INCREMENTAL) && parameters.Get<bool>(PARAMETER_INCREMENTAL);
    const auto started = Korvel::Common::Platform::Clock().SteadyNow();
    std::optional<std::string> failure;
    try {
        run->StartHarvester(incremental);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!incremental) (void)TabuloDataSourceV2::updateFilrexCompletoLastInventory(InventoryNow());
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Korvel::Common::Platform::Clock().SteadyNow() - started);
    KLOG_INF(boost::format("FILREX finish with %1% milliseconds") % elapsed.count());
    if (failure) {
        KLOG_ERR(boost::format("There was an error in FILREX Inventory: %1%") % *failure);
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, failure->c_str());
    } else if (!run->IsSuccess() || !_harvestDelivered) {
        // The scan could not be saved, or the document could not be built or moved: nothing was sent.
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, HARVEST_FAILED);
    } else {
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::SUCCESS, nullptr);
    }
    KLOG_EXIT();
    return ActionResponse();
}

void InventoryActions::OnFilrexInventoryFinishV2(const std::string& path) {
    std::lock_guard lock(_harvestMutex);
    const bool success = _currentRun && _currentRun->IsSuccess();
    _harvestDelivered = success && (path.empty() || SendFilrexInventoryFileV2(path));
    if (success && path.empty()) KLOG_WRN("FILREX File empty. With nothing to send.");
    if (!_harvestDelivered) KLOG_ERR(HARVEST_FAILED);
    _runState = HarvestRun::Finished;
    KLOG_INF("FILREX Inventory Finished");
}

bool InventoryActions::SendFilrexInventoryFileV2(const std::string& path) {
    if (!MoveToOutbox(std::filesystem::path(path))) {
        KLOG_ERR(boost::format("Unable to move %1% to the outbox") % path);
        // The next harvest writes a document of its own: this one would never leave the temp folder.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return false;
    }
    RiseNewFileOnOutbox();
    return true;
}

ActionResponse InventoryActions::OnSaveOperatingSystemType(ActionParameters& /*parameters*/) {
    KLOG_ENTER();
    AgentData data(_dataBase, INVENTORY_DATA_TABLE);
    const char* key = Korvel::Common::OperatingSystemType::OPERATING_SYSTEM_AGENT_DATA;
    if (!data.GetOptionalString(key)) {
        const auto inventory =
            std::shared_ptr<Korvel::Common::IIdentificationSystem>(_identificationSystem)->GetFirstInventory();
        if (!data.SetString(key, inventory.deviceType)) KLOG_ERR(boost::format("Unable to store %1%") % key);
    }
    KLOG_EXIT();
    return ActionResponse();
}

}  // namespace Korvel::Tabulo
