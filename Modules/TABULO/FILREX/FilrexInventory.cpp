#include "Modules/TABULO/FILREX/FilrexInventory.h"

#include "Base/Common/IdentificationSystem/FirstInventory/PhysicalDiskInfo.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "Modules/TABULO/FILREX/Data/FilrexDataSource.h"

#include <chrono>

namespace Korvel::Tabulo::V2 {

namespace {

std::int64_t UnixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(Common::Platform::Clock().Now().time_since_epoch()).count();
}

void Mark(FilrexStatus status, TimePointStatus column) {
    // A state that cannot be written does not stop the run.
    (void)FilrexDataSource::SetStatus(status, UnixNow(), column);
}

}  // namespace

FilrexInventory::FilrexInventory(FinishNotification onFinish, std::string guid)
    : _onFinish(std::move(onFinish)), _guid(std::move(guid)) {}

void FilrexInventory::SetConfig(ConfigScan kind, const std::set<std::string>& texts) { _configuration[kind] = texts; }

void FilrexInventory::AddConfig(ConfigScan kind, const std::set<std::string>& texts) {
    _configuration[kind].insert(texts.begin(), texts.end());
}

std::set<std::string> FilrexInventory::GetConfig(ConfigScan kind) const { return _configuration.at(kind); }

std::set<std::string> FilrexInventory::GetDevices(const std::vector<Common::PhysicalDiskInfo>&) {
    return {Common::Platform::SystemPath("/").string()};
}

void FilrexInventory::StartHarvester(bool incremental) {
    Mark(FilrexStatus::HARVERSTING, TimePointStatus::BEGIN);
    _harvester.SetConfigScan(_configuration);
    _harvester.Harvester();

    Mark(FilrexStatus::SAVE_BUFFER, TimePointStatus::MODIFIED);
    // The buffer is saved as it is, twice for an incremental run: no copy is made.
    const FilrexBuffer& buffer = _harvester.GetBuffer();
    if (!FilrexDataSource::SaveBuffer(buffer, incremental)) {
        Mark(FilrexStatus::DONE, TimePointStatus::END);
        onFinishInventory({});
        return;
    }

    Mark(FilrexStatus::GENERATING_JSON, TimePointStatus::MODIFIED);
    const std::string path = _printer.GenerateJSON(_guid, incremental);
    const bool documented = _printer.GetOutcome() != FilrexPrinter::Outcome::Failed;
    // A document that could not be built or packaged keeps the baseline, so the next incremental
    // run reports the same changes again.
    if (incremental && documented) {
        Mark(FilrexStatus::SAVE_BUFFER, TimePointStatus::MODIFIED);
        (void)FilrexDataSource::SaveBuffer(buffer, false);
    }
    Mark(FilrexStatus::DONE, TimePointStatus::END);
    _success = documented;
    onFinishInventory(path);
}

void FilrexInventory::onFinishInventory(const std::string& path) {
    if (_onFinish) _onFinish(path);
}

}  // namespace Korvel::Tabulo::V2
