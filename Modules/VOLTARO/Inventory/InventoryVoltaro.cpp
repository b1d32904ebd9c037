#include "Modules/VOLTARO/Inventory/InventoryVoltaro.h"

#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/DataAccess/JSON.h"
#include "Base/Common/Mac/HostInfoProvider.h"
#include "Base/Common/Outbox/AgentEncryptFile.h"
#include "Base/Common/Outbox/OutboxChain.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/HostFileName.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "Modules/VOLTARO/DataAccess/VoltaroDataSource.h"

#include <boost/format.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace Korvel::Voltaro {

namespace fs = std::filesystem;
using V2::VoltaroDataSource;

namespace {

std::int64_t NowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               Korvel::Common::Platform::Clock().Now().time_since_epoch())
        .count();
}

void RemoveQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

}  // namespace

InventoryVoltaro::InventoryVoltaro(std::weak_ptr<Korvel::Common::IIdentificationSystem> identification)
    : _identificationSystem(std::move(identification)),
      _powerSection(std::make_unique<PowerSection>(VoltaroDataSource::GetAllPolicyIDs())) {}

std::string InventoryVoltaro::GetGuid() {
    const auto identification = _identificationSystem.lock();
    return identification ? identification->GetGuid() : std::string();
}

DeviceInfo InventoryVoltaro::GetDeviceInfo() {
    DeviceInfo device;
    device.assetDate = NowMilliseconds();
    device.guid = GetGuid();
    return device;
}

std::int32_t InventoryVoltaro::GetUsbInfo() { return VoltaroDataSource::GetUsbTrack(); }

InventoryInfo InventoryVoltaro::GetInventoryInfo() {
    InventoryInfo info;
    info.id = VoltaroDataSource::GetPolicyID();
    info.startDate = static_cast<std::int64_t>(VoltaroDataSource::GetLastInventoryRequest()) * 1000;
    info.endDate = NowMilliseconds();
    info.device = GetDeviceInfo();
    if (VoltaroDataSource::GetLastIDTrackUSBTable() == -1) {
        info.usb.times = -1;
    } else {
        info.usb.times = GetUsbInfo();
        KLOG_INF("Get USB track information");
    }
    if (VoltaroDataSource::GetLastIDTrackSoftwareTable() != -1) {
        info.software = _forbiddenProgramsSection.GetForbiddenProgramsInfo();
        KLOG_INF("Get Forbidden Programs track information");
    }
    if (VoltaroDataSource::GetLastIDTrackPowerTable() != -1 && VoltaroDataSource::GetPowerStatus() == 1) {
        info.energy = _powerSection->GetEnergyInfo();
        KLOG_INF("Get Energy track information");
    }
    return info;
}

bool InventoryVoltaro::GenerateInventoryFile() {
    KLOG_ENTER();
    // A name the file system and the uploader both take, whatever the computer is called.
    const std::string host = Korvel::Common::HostFileName(Korvel::Common::HostInfoProvider::GetHostName());
    if (VoltaroDataSource::GetPolicyID() == -1) {
        KLOG_INF("Not policy in device, it is not possible send inventory");
        return false;
    }
    fs::path document;
    fs::path archive;
    try {
        const fs::path folder = Korvel::Common::Paths(Korvel::Common::Paths::Temp).AppData();
        fs::create_directories(folder);
        document = folder / (host + ".jsonvoltaro");
        archive = folder / (host + "voltaro.zip");

        const InventoryInfo info = GetInventoryInfo();
        {
            std::ofstream out(document, std::ios::binary | std::ios::trunc);
            if (!out) throw std::runtime_error("cannot write " + document.string());
            out << static_cast<json::JSON>(info).strUgly();
            out.close();
            if (!out) throw std::runtime_error("cannot write " + document.string());
        }
        // A document the chain could not finish is not sent: the retry builds it anew.
        if (!CompressFile(document, archive)) {
            KLOG_ERR(boost::format("Unable to compress %1% from %2%") % archive.string() % document.string());
            throw std::runtime_error("the inventory could not be compressed");
        }
        if (!AgentEncryptFile(archive, document)) {
            KLOG_ERR(boost::format("Unable to Encrypt %1% from %2%") % document.string() % archive.string());
            throw std::runtime_error("the inventory could not be encrypted");
        }
        if (!MoveToOutbox(fs::path(document))) throw std::runtime_error("the inventory could not be moved");
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Unable to print VOLTARO inventory: %s") % error.what());
        if (!document.empty()) RemoveQuietly(document);
        if (!archive.empty()) RemoveQuietly(archive);
        return false;
    }
    // The document is in the out folder and will be uploaded: the run is done whatever follows. A
    // time that could not be kept only moves the next schedule after a restart; failing the run
    // here would have the retry send the same period again.
    if (!Korvel::Common::V2::DataBase::SetDataTable("VOLTARO_INVENTORY",
                                                    static_cast<std::int32_t>(NowMilliseconds() / 1000)))
        KLOG_ERR("Unable to store VOLTARO_INVENTORY");
    KLOG_EXIT();
    return true;
}

}  // namespace Korvel::Voltaro
