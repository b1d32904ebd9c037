#include "CORE/CommunicationSystem/Client/ClientManager.h"

#include "Base/Common/Entities/ProcessMessageRequest.h"
#include "Base/Common/Entities/ProcessMessageResponse.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/FileLister.h"
#include "Base/Common/Util/LogSanitizer.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "CORE/CommunicationSystem/Client/HTTP/CommunicationNodeRestClient.h"

#include <boost/format.hpp>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace Korvel::CORE {

namespace {

const char* const ZIPCORE_EXTENSION = ".zipcore";

std::string ExtensionOf(const boost::filesystem::path& file) {
    const std::string name = file.filename().string();
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

}  // namespace

// ---- outbox upload ----

void ClientManager::SetFileExtensionListToUpload(std::vector<std::string> extensions) {
    KLOG_ENTER();
    std::lock_guard lock(_extensionsLock);
    _extensions = std::move(extensions);
    KLOG_EXIT();
}

bool ClientManager::SendFilesInOutFolder() {
    KLOG_ENTER();
    bool result = true;
    const bool ran = _uploadRun.Run([&] {
        if (!ValidateUrl()) return false;
        if (UploadOutFolderOnce()) return true;
        // A failed run ends here; what it left goes with the next upload.
        result = false;
        return false;
    });
    if (!ran) KLOG_DBG("Currently the agent is sending files");
    KLOG_EXIT();
    return result;
}

bool ClientManager::UploadOutFolderOnce() {
    std::vector<std::string> extensions;
    {
        std::lock_guard lock(_extensionsLock);
        extensions = _extensions;
    }
    const boost::filesystem::path folder(Common::Paths(Common::Paths::Out).AppData().string());
    const auto files = Common::IO::FileSystem::FileLister::ListFilesSortedByDateIf(
        folder, true, [&](const boost::filesystem::path& file) {
            return std::find(extensions.begin(), extensions.end(), ExtensionOf(file)) != extensions.end();
        });
    bool result = true;
    for (const auto& file : files) {
        bool removeFromOutbox = false;
        const std::filesystem::path path(file.string());
        const bool zipcore = ExtensionOf(file) == ZIPCORE_EXTENSION;
        std::error_code error;
        if (SendFile(path, removeFromOutbox)) {
            KLOG_INF(boost::format("file %1% was sent") % path.string());
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        } else if (removeFromOutbox) {
            // Refused for good (204/413): kept, it would come first again in every later run.
            if (zipcore)
                KLOG_WRN(boost::format("Server rejected zipcore file (204/413), deleting from outbox: %1%") %
                         path.string());
            else
                KLOG_WRN(boost::format("Server rejected file (204/413), deleting from outbox: %1%") % path.string());
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        } else if (!std::filesystem::exists(path, error) && !error) {
            // Gone since the listing (a new inventory document deletes the older ones): nothing was
            // left unsent, and no failure that would hold back the files after it.
            continue;
        } else {
            KLOG_ERR(boost::format("Unable to send file %1%") % path.string());
            result = false;
            if (!zipcore) break;
        }
    }
    return result;
}

bool ClientManager::SendFile(const std::filesystem::path& path, bool& removeFromOutbox) {
    KLOG_ENTER();
    removeFromOutbox = false;
    bool sent = false;
    try {
        std::error_code error;
        if (!std::filesystem::exists(path, error)) {
            KLOG_WRN(boost::format("file doesn't exist %1%") % path.string());
            KLOG_EXIT();
            return false;
        }
        GuardedExchange exchange(*this, "SendFile");
        auto& client = exchange.client;
        const auto start = Common::Platform::Clock().SteadyNow();
        if (!client->OpenConnection())
            KLOG_ERR("Could not open connection");
        else
            sent = client->UploadFile(path, removeFromOutbox);
        KLOG_INF(boost::format("Elapsed %d[ms]") % ElapsedSince(start).count());
    } catch (const std::exception& error) {
        KLOG_ERR(error.what());
        sent = false;
    }
    KLOG_EXIT();
    return sent;
}

// ---- process messages ----

void ClientManager::SendAsyncProcessMessage(const Common::ProcessMessageRequest& request) {
    KLOG_ENTER();
    // Stored at once, without waiting for a flush in progress: a flush can wait on the node for a long
    // time, and a message held back in memory meanwhile would be lost with the process. The flush
    // takes each row as it goes, so it sends this one too.
    // A module's answer can carry a secret (a remote-support session's password travels Base64
    // encoded in "response"), so the log shows the message with that member masked.
    const std::string text = Common::LogSanitizer::MaskJsonMember(request, "response");
    KLOG_INF(boost::format("Enqueue %1%") % text);
    // A message the table cannot take (a full disk) stays queued in memory, in order: a flush sends
    // it from there while the table refuses it, and stores it as soon as the table takes rows again.
    if (!_queue.Enqueue(request))
        KLOG_ERR(boost::format("Unable to store message%1%; it is kept in memory until the database takes it") % text);
    KLOG_EXIT();
}

bool ClientManager::SendProcessMessagesInQueue() {
    KLOG_ENTER();
    std::unique_lock lock(_queueLock, std::try_to_lock);
    if (!lock.owns_lock()) {
        KLOG_EXIT();
        return false;
    }
    if (!ValidateUrl()) {
        KLOG_EXIT();
        return false;
    }
    bool result = false;
    try {
        KLOG_DBG(boost::format("Message Output Queue size: %d") % _queue.Count());
        result = true;
        while (auto row = _queue.Front()) {
            Common::ProcessMessageRequest& message = row->second;
            message.guid = Identification()->GetGuid();
            // As when it was queued: the lines of the flush show the message with "response" masked.
            const std::string text = Common::LogSanitizer::MaskJsonMember(message, "response");
            Common::ProcessMessageResponse response;
            if (!SendProcessMessage(message, response) || response.result != 0) {
                KLOG_WRN(boost::format("Unable to send %1% try in 3 minutes") % text);
                break;
            }
            KLOG_INF(boost::format("Success sending %1%") % text);
            // Deleted by the id just posted. A row whose delete fails (a full disk) is not handed
            // out again: the queue deletes it once the database lets it.
            if (!_queue.Remove(row->first))
                KLOG_ERR(boost::format("Unable to remove the accepted message %1%; it is removed later") % text);
        }
        // What a refused post left in memory is stored now when the table takes it.
        if (const auto held = _queue.Settle(); held > 0)
            KLOG_WRN(boost::format("%1% process messages are kept in memory until the database takes them") % held);
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Exception: %1%") % error.what());
        result = false;
    } catch (...) {
        KLOG_ERR("Unknow exception sending messages");
        result = false;
    }
    KLOG_EXIT();
    return result;
}

std::uint32_t ClientManager::HeldProcessMessages() { return _queue.Held(); }

bool ClientManager::SendProcessMessage(const Common::ProcessMessageRequest& request,
                                       Common::ProcessMessageResponse& response) {
    KLOG_ENTER();
    if (!ValidateUrl()) {
        KLOG_EXIT();
        return false;
    }
    bool answered = false;
    try {
        GuardedExchange exchange(*this, "SendProcessMessage");
        auto& client = exchange.client;
        const auto start = Common::Platform::Clock().SteadyNow();
        if (!client->OpenConnection()) {
            KLOG_ERR("Could not open connection ");
        } else {
            answered = client->SendProcessMessage(request, response);
            KLOG_DBG(boost::format("Elapsed %1%[ms]") % ElapsedSince(start).count());
        }
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("An exception was detected exc :%1%") % error.what());
        answered = false;
    }
    KLOG_EXIT();
    return answered;
}

}  // namespace Korvel::CORE
