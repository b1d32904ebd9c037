#pragma once

#include "Base/Common/Entities/DownloadFileResponseInfo.h"
#include "Base/Common/Entities/RemoteFileStatus.h"
#include "Tests/Support/FakeCommunicationSystem.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// The fake communication system with what software delivery needs beside it: scripted answers
/// of the classification form of GetRemoteFileInformationStatus, package downloads done as the
/// file provider does them, and a hook at the start of SendProcessMessage.
class DelvarCommunication : public FakeCommunicationSystem {
public:
    /// One scripted package download (file type 0): the bytes go to "<id>.Download0" in the
    /// request's folder, which is checked against the request's expected size and SHA-256
    /// (deleted on a mismatch: no answer) and renamed to `name`.
    struct PackageDownload {
        enum Kind { Serve, Grow, Throw };
        Kind kind = Serve;
        /// Serve: the final file name and its bytes.
        std::string name;
        std::string content;
        /// Grow: bytes appended to "<id>.Download0" before the download fails.
        std::size_t growBy = 0;
        /// Throw: the text of the std::runtime_error.
        std::string error;
    };

    /// Answers of GetRemoteFileInformationStatus(information, request), in order; then Unknown.
    void ScriptFileClassification(std::vector<Korvel::Common::RemoteFileStatus> answers);
    /// Package downloads, in order; once used up, DownloadFile answers as the base fake does.
    void ScriptPackageDownloads(std::vector<PackageDownload> downloads);
    /// Runs at the start of every SendProcessMessage call, on the caller's thread.
    void OnProcessMessage(std::function<void()> hook);
    /// Every DownloadFile request, in order.
    std::vector<Korvel::Common::DownloadFileRequestInfo> Downloads() const;

    Korvel::Common::RemoteFileStatus GetRemoteFileInformationStatus(
        const Korvel::Common::FileVersionInformationRequest& request) override {
        return FakeCommunicationSystem::GetRemoteFileInformationStatus(request);
    }
    Korvel::Common::RemoteFileStatus GetRemoteFileInformationStatus(
        const Korvel::Common::FileInformationResponseInfo& information,
        const Korvel::Common::FileVersionInformationRequest& request) override;
    std::unique_ptr<Korvel::Common::DownloadFileResponseInfo> DownloadFile(
        const Korvel::Common::DownloadFileRequestInfo& request) override;
    bool SendProcessMessage(const Korvel::Common::ProcessMessageRequest& request,
                            Korvel::Common::ProcessMessageResponse& response) override;

private:
    std::unique_ptr<Korvel::Common::DownloadFileResponseInfo> Serve(
        const Korvel::Common::DownloadFileRequestInfo& request, const PackageDownload& download);

    mutable std::mutex _delvarMutex;
    std::deque<Korvel::Common::RemoteFileStatus> _classifications;
    std::deque<PackageDownload> _packageDownloads;
    std::vector<Korvel::Common::DownloadFileRequestInfo> _requests;
    std::function<void()> _processMessageHook;
};

}  // namespace Korvel::Testing
