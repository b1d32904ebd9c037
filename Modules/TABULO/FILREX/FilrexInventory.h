#pragma once

#include "Modules/TABULO/FILREX/ConfigScan.h"
#include "Modules/TABULO/FILREX/FileHarvester.h"
#include "Modules/TABULO/FILREX/FilrexPrinter.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace Korvel::Common {
class PhysicalDiskInfo;
}

namespace Korvel::Tabulo::V2 {

/// One run of the file harvest: scan, store, document, with its state recorded in the run-state
/// row. Used for one run only; the owner keeps it until StartHarvester has returned.
class FilrexInventory {
public:
    /// Called once at the end of the run, on the run's thread, with the encrypted document's path
    /// (empty when there is nothing to send or the run failed; IsSuccess tells them apart).
    using FinishNotification = std::function<void(const std::string&)>;

    FilrexInventory(FinishNotification onFinish, std::string guid);

    void SetConfig(ConfigScan kind, const std::set<std::string>& texts);
    void AddConfig(ConfigScan kind, const std::set<std::string>& texts);
    /// The kind's set; throws std::out_of_range for a kind never set or added.
    std::set<std::string> GetConfig(ConfigScan kind) const;
    /// The root folders of the harvest: always the system root here, whatever the disks.
    static std::set<std::string> GetDevices(const std::vector<Common::PhysicalDiskInfo>& disks);

    /// The run: returns after the finish notification has returned.
    void StartHarvester(bool incremental);
    void onFinishInventory(const std::string& path);
    /// True when the scan was saved and the document step finished (also with nothing to report).
    bool IsSuccess() const { return _success; }

    FileHarvester& GetHarvester() { return _harvester; }
    FilrexPrinter& GetPrinter() { return _printer; }

private:
    bool _success = false;
    FinishNotification _onFinish;
    FileHarvester _harvester;
    FilrexPrinter _printer;
    ConfigScanMap _configuration;
    std::string _guid;
};

}  // namespace Korvel::Tabulo::V2
