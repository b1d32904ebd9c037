#include "Tests/Delvar/DelvarCommunication.h"

#include "Base/Common/Platform/FileOperations.h"
#include "Base/Common/Security/Sha256.h"

#include <boost/algorithm/string/case_conv.hpp>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace Korvel::Testing {

using namespace Korvel::Common;
namespace fs = std::filesystem;

void DelvarCommunication::ScriptFileClassification(std::vector<RemoteFileStatus> answers) {
    std::lock_guard lock(_delvarMutex);
    _classifications.assign(answers.begin(), answers.end());
}

void DelvarCommunication::ScriptPackageDownloads(std::vector<PackageDownload> downloads) {
    std::lock_guard lock(_delvarMutex);
    _packageDownloads.assign(downloads.begin(), downloads.end());
}

void DelvarCommunication::OnProcessMessage(std::function<void()> hook) {
    std::lock_guard lock(_delvarMutex);
    _processMessageHook = std::move(hook);
}

std::vector<DownloadFileRequestInfo> DelvarCommunication::Downloads() const {
    std::lock_guard lock(_delvarMutex);
    return _requests;
}

RemoteFileStatus DelvarCommunication::GetRemoteFileInformationStatus(const FileInformationResponseInfo&,
                                                                     const FileVersionInformationRequest&) {
    std::lock_guard lock(_delvarMutex);
    if (_classifications.empty()) return RemoteFileStatus::Unknown;
    const auto answer = _classifications.front();
    _classifications.pop_front();
    return answer;
}

std::unique_ptr<DownloadFileResponseInfo> DelvarCommunication::DownloadFile(const DownloadFileRequestInfo& request) {
    std::optional<PackageDownload> download;
    {
        std::lock_guard lock(_delvarMutex);
        _requests.push_back(request);
        if (request.type == DownloadFileType::Package && !_packageDownloads.empty()) {
            download = _packageDownloads.front();
            _packageDownloads.pop_front();
        }
    }
    if (download) return Serve(request, *download);
    return FakeCommunicationSystem::DownloadFile(request);
}

std::unique_ptr<DownloadFileResponseInfo> DelvarCommunication::Serve(const DownloadFileRequestInfo& request,
                                                                     const PackageDownload& download) {
    const fs::path folder(request.path);
    std::error_code error;
    Platform::CreateOwnerOnlyFolders(folder, error);
    const fs::path partial = folder / (std::to_string(request.id) + ".Download0");
    if (download.kind == PackageDownload::Throw) throw std::runtime_error(download.error);
    if (download.kind == PackageDownload::Grow) {
        std::ofstream(partial, std::ios::binary | std::ios::app) << std::string(download.growBy, 'g');
        return nullptr;
    }
    std::ofstream(partial, std::ios::binary | std::ios::trunc) << download.content;
    const auto size = fs::file_size(partial);
    const auto digest = Sha256OfFile(partial);
    const bool sizeMatches = !request.expectedLength || *request.expectedLength == 0 || *request.expectedLength == size;
    const bool digestMatches =
        !request.expectedSha256 || boost::algorithm::to_lower_copy(*request.expectedSha256) == digest;
    if (!sizeMatches || !digestMatches) {
        fs::remove(partial);
        return nullptr;
    }
    const fs::path target = folder / download.name;
    fs::rename(partial, target);
    auto response = std::make_unique<DownloadFileResponseInfo>();
    response->success = true;
    response->path = target.string();
    response->size = size;
    response->sha256 = digest;
    return response;
}

bool DelvarCommunication::SendProcessMessage(const ProcessMessageRequest& request, ProcessMessageResponse& response) {
    std::function<void()> hook;
    {
        std::lock_guard lock(_delvarMutex);
        hook = _processMessageHook;
    }
    if (hook) hook();
    return FakeCommunicationSystem::SendProcessMessage(request, response);
}

}  // namespace Korvel::Testing
