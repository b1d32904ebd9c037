// The handlers of ServiceActions that deal with files on the agent's disk: a folder collected for
// a server request (the agent's own logs, diagnosis files or data, or the workstation agent's logs
// or data) and the removal of old inventory copies.
#include "CORE/Actions/Service/ServiceActions.h"

#include "Base/Common/Entities/DiagnosisTypeSerializer.h"
#include "Base/Common/Entities/TaskResponseInfo.h"
#include "Base/Common/Outbox/AgentEncryptFile.h"
#include "Base/Common/Outbox/OutboxChain.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/FolderCompressor.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "Base/Common/Util/RemoveFilesManager.h"
#include "CORE/CommunicationSystem/ICoreCommunicationSystem.h"

#include <boost/format.hpp>

#include <algorithm>
#include <optional>
#include <system_error>

namespace Korvel::CORE {

using Common::ActionParameters;
using Common::ActionResponse;
using Common::TaskResponseInfo;
namespace fs = std::filesystem;

namespace {

/// Collection kinds of DiagnosisTypeSerializer.
constexpr int LOGS_REQUEST = 0;
constexpr int DIAGNOSIS_REQUEST = 1;
constexpr int DATABASE_LOCAL_REQUEST = 2;

/// Where the outbox chain keeps its copies of the inventory documents, under the temp folder.
constexpr const char* DIAGNOSIS_FOLDER = "Diagnosis";
constexpr const char* METERING_FOLDER = "MeterixInventories";
constexpr std::chrono::minutes DIAGNOSIS_KEEP{21600};  // 15 days
constexpr std::chrono::minutes METERING_KEEP{43200};   // 30 days

/// The folder a collection kind names: the agent's own (32032) or the workstation agent's (32033).
std::optional<fs::path> CollectedFolder(int kind, bool workstationAgent) {
    if (workstationAgent) {
        // Where the remote-control workstation agent is installed.
        const fs::path base = Common::Platform::SystemPath("/opt/Korvel/Kontrel/Workstation");
        if (kind == LOGS_REQUEST) return base / "Logs";
        if (kind == DATABASE_LOCAL_REQUEST) return base / "Data";
        return std::nullopt;
    }
    switch (kind) {
        case LOGS_REQUEST:
            return Common::Paths(Common::Paths::Logs).AppData();
        case DIAGNOSIS_REQUEST:
            return Common::Paths(Common::Paths::Temp).AppData() / DIAGNOSIS_FOLDER;
        case DATABASE_LOCAL_REQUEST:
            return Common::Paths(Common::Paths::Data).AppData();
        default:
            return std::nullopt;
    }
}

}  // namespace

bool ServiceActions::IsValidRequestId(const std::string& requestId) {
    if (requestId.empty() || requestId.size() > REQUEST_ID_MAXIMUM || requestId == "." || requestId == "..")
        return false;
    return std::all_of(requestId.begin(), requestId.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-';
    });
}

void ServiceActions::SetArchiveSizeLimit(std::uint64_t bytes) { _archiveSizeLimit = bytes; }

ActionResponse ServiceActions::OnSendAgentLogs(ActionParameters& parameters) {
    KLOG_ENTER();
    auto response = SendFolder(parameters, false);
    KLOG_EXIT();
    return response;
}

ActionResponse ServiceActions::OnSendKontrelLogs(ActionParameters& parameters) {
    KLOG_ENTER();
    auto response = SendFolder(parameters, true);
    KLOG_EXIT();
    return response;
}

ActionResponse ServiceActions::SendFolder(ActionParameters& parameters, bool workstationAgent) {
    // The two handlers' own missing-parameter lines differ in one word.
    const char* const necessary = workstationAgent ? "necesary" : "necessary";
    if (!parameters.Exist(PARAMETER_REQUEST_ID)) {
        SendTaskStatusMessage(parameters, TaskResponseInfo::FAILED, "RequestId parameter is required");
        KLOG_ERR(boost::format("The requestId parameter is %1% for execute this action") % necessary);
        return ActionResponse();
    }
    if (!parameters.Exist(PARAMETER_COLLECTION_KIND)) {
        SendTaskStatusMessage(parameters, TaskResponseInfo::FAILED, "Action parameter is required");
        KLOG_ERR(boost::format("The action parameter is %1% for execute this action") % necessary);
        return ActionResponse();
    }
    const std::string requestId = parameters.Get<wxString>(PARAMETER_REQUEST_ID).utf8_string();
    const std::string kindText = parameters.Get<wxString>(PARAMETER_COLLECTION_KIND).utf8_string();
    const auto folder =
        CollectedFolder(Common::DiagnosisTypeSerializer().StringToDiagnosisType(kindText), workstationAgent);
    if (!folder) {
        KLOG_ERR(boost::format("The action parameter has an invalid value: %1%") % kindText);
        SendTaskStatusMessage(parameters, TaskResponseInfo::FAILED, "Invalid action parameter value");
        return ActionResponse();
    }
    if (!CompressAndSendFolder(parameters, *folder, requestId)) KLOG_ERR("Failed to compress and send folder");
    return ActionResponse();
}

bool ServiceActions::CompressAndSendFolder(ActionParameters& parameters, const fs::path& folder,
                                           const std::string& requestId) {
    // The request id names the work files: only a plain file name may pass.
    if (!IsValidRequestId(requestId)) {
        KLOG_ERR(boost::format("The requestId parameter is not a valid file name (%1% bytes)") % requestId.size());
        SendTaskStatusMessage(parameters, TaskResponseInfo::FAILED, "Invalid RequestId");
        return false;
    }
    SendTaskStatusMessage(parameters, TaskResponseInfo::IN_PROGRESS, nullptr);
    const fs::path temp = Common::Paths(Common::Paths::Temp).AppData();
    const fs::path archive = temp / (requestId + ".zip");
    std::error_code error;
    if (!Common::FolderCompressor::CompressFolder(folder.string(), archive.string())) {
        KLOG_ERR("Failed folder compressor");
        fs::remove(archive, error);  // an archive cut short is of no use
        SendTaskStatusMessage(parameters, TaskResponseInfo::FAILED, "Failed to compress folder");
        return false;
    }

    const std::uintmax_t size = fs::file_size(archive, error);
    if (error) {
        KLOG_ERR(boost::format("Unable to get compressed file size: %1%") % error.message());
        fs::remove(archive, error);
        SendTaskStatusMessage(parameters, TaskResponseInfo::FAILED, "Unable to get compressed file size");
        return false;
    }
    if (size > _archiveSizeLimit.load()) {
        const std::string text =
            (boost::format("Compressed file size (%1% bytes) exceeds the 150 MB limit") % size).str();
        KLOG_ERR(text);
        fs::remove(archive, error);
        SendTaskStatusMessage(parameters, TaskResponseInfo::FAILED, text.c_str());
        return false;
    }

    const fs::path encrypted = temp / (requestId + CORE_OUTPUT_EXTENSION);
    if (!AgentEncryptFile(archive, encrypted)) {
        SendTaskStatusMessage(parameters, TaskResponseInfo::FAILED, "Failed to encrypt file");
        return false;
    }
    KLOG_INF("File encrypted successfully.");

    const std::uintmax_t encryptedSize = fs::file_size(encrypted, error);
    if (error) {
        const std::string text = (boost::format("Unable to get zip file size: %1%") % error.message()).str();
        KLOG_ERR(text);
        SendTaskStatusMessage(parameters, TaskResponseInfo::FAILED, text.c_str());
        return false;
    }
    fs::path named = encrypted.parent_path() /
                     (encrypted.stem().string() + "_" + std::to_string(encryptedSize) + encrypted.extension().string());
    fs::rename(encrypted, named, error);
    if (error) {
        const std::string text = (boost::format("Failed to rename zip file: %1%") % error.message()).str();
        KLOG_ERR(text);
        SendTaskStatusMessage(parameters, TaskResponseInfo::FAILED, text.c_str());
        return false;
    }

    if (!MoveToOutbox(std::move(named))) {
        SendTaskStatusMessage(parameters, TaskResponseInfo::FAILED, "Failed to move file to outbox");
        return false;
    }
    if (fs::exists(archive, error) && !fs::remove(archive, error))
        KLOG_WRN(boost::format("Failed to remove temp zip file: %1%") % error.message());
    _coreCommunicationSystem->SendFilesInOutFolder();  // a file left behind goes up with the next upload
    SendTaskStatusMessage(parameters, TaskResponseInfo::SUCCESS, nullptr);
    return true;
}

ActionResponse ServiceActions::OnDeleteOldInventories(ActionParameters&) {
    KLOG_ENTER();
    KLOG_INF("Removing old inventories");
    const fs::path temp = Common::Paths(Common::Paths::Temp).AppData();
    Common::RemoveFilesManager::RemoveFilesFromDirectory((temp / DIAGNOSIS_FOLDER).string(), DIAGNOSIS_KEEP);
    Common::RemoveFilesManager::RemoveFilesFromDirectory((temp / METERING_FOLDER).string(), METERING_KEEP);
    KLOG_EXIT();
    return ActionResponse();
}

}  // namespace Korvel::CORE
