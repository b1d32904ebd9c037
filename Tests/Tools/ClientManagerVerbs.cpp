// Probe verbs of the client manager over the service database in the probe's root: one
// registration, an upload run, queueing and flushing process messages, and the crash-test driver.
// The pacing interval of the exchanges is an argument, so that runs do not wait 15 s an exchange.
#include "Base/Common/Communication/CommunicationLoader.h"
#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/DataAccess/SQLiteNames.h"
#include "Base/Common/Entities/ProcessMessageRequest.h"
#include "Base/Common/IdentificationSystem/SmBios/SmBios.h"
#include "Base/Common/Util/Paths.h"
#include "Base/Common/Util/WxStringFromStdString.h"
#include "CORE/CommunicationSystem/Client/ClientManager.h"
#include "CORE/CommunicationSystem/Client/FileProvider.h"
#include "CORE/DataAccess/DataBase.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/FirstInventoryHarvester.h"
#include "Tests/Support/FakeIdentificationSystem.h"
#include "Tests/Tools/ProbeVerbs.h"

#include <filesystem>
#include <iostream>

namespace Korvel::Probe {

namespace {

// The manager and what it stands on, for one probe run.
struct ClientRun {
    explicit ClientRun(const std::string& nodeUrl, std::chrono::milliseconds interval) {
        const auto path =
            Common::Paths(Common::Paths::Data).AppData() / Common::SQLiteNames::SQLITE_CURRENT_DATABASE_NAME;
        Common::V2::DataBase::OpenDataBase(path.string());
        database = std::make_shared<CORE::DataBase>(path.string());
        if (!database->Open()) throw std::runtime_error("cannot open " + path.string());
        database->ChangeJournalMode();
        identity->SetGuid("probe-guid");
        identity->SetToken("probe-token");
        auto pacing = std::make_shared<Common::TimedMutexInfo>(interval);
        auto loader = std::make_shared<Common::CommunicationLoader>(nullptr, pacing);
        manager = std::make_unique<CORE::ClientManager>(
            database, [this](const CORE::RegisterResponse& answer) { status = answer.status.value_or(false); },
            identity, [] { return false; }, loader, pacing);
        Common::CommunicationsInfo settings;
        settings.serverAddress.push(nodeUrl);
        manager->Set(settings);
    }
    ~ClientRun() {
        manager.reset();
        database->Close();
        Common::V2::DataBase::Close();
    }

    std::shared_ptr<CORE::DataBase> database;
    std::shared_ptr<Testing::FakeIdentificationSystem> identity = std::make_shared<Testing::FakeIdentificationSystem>();
    std::unique_ptr<CORE::ClientManager> manager;
    bool status = false;
};

Common::ProcessMessageRequest Numbered(unsigned long number) {
    Common::ProcessMessageRequest request;
    request.actionCode = 507;
    request.applicationCode = 0;
    request.message = WxStringFromStdString("message-" + std::to_string(number));
    return request;
}

bool OutboxEmpty(const std::vector<std::string>& extensions) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(Common::Paths(Common::Paths::Out).AppData(), error)) {
        const auto extension = entry.path().extension().string();
        if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end()) return false;
    }
    return true;
}

// client register URL | upload URL EXT... | enqueue FIRST LAST | flush URL | drive URL FIRST LAST EXT... |
// download URL TYPE ID FOLDER [EXPECTED_SIZE [SHA256]] (types 0, 1, 5, 6, 7; prints path and SHA-256)
// with an optional leading "--interval-ms N" (default 0).
int Client(const Arguments& given) {
    const std::string usage =
        "client [--interval-ms N] register URL | upload URL EXT... | enqueue FIRST LAST | flush URL | "
        "drive URL FIRST LAST EXT... | download URL TYPE ID FOLDER [EXPECTED_SIZE [SHA256]]";
    Arguments arguments = given;
    std::chrono::milliseconds interval{0};
    if (arguments.size() >= 2 && arguments[0] == "--interval-ms") {
        interval = std::chrono::milliseconds(std::stoul(arguments[1]));
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    if (arguments.size() < 2) return UsageError(usage);
    const std::string& command = arguments[0];
    if (command == "register" && arguments.size() == 2) {
        ClientRun run(arguments[1], interval);
        // The registration carries this machine's whole harvest, as the service's does.
        run.identity->SetFirstInventory(
            CORE::FirstInventoryHarvester(std::make_shared<Common::SmBios>(), 42).GetFirstInventory());
        const bool accepted = run.manager->RegisterAgent();
        std::cout << (accepted ? "accepted" : "refused") << ' ' << run.manager->GetSettings().serverAddressInUse
                  << '\n';
        return accepted ? 0 : 1;
    }
    if (command == "upload" && arguments.size() >= 3) {
        ClientRun run(arguments[1], interval);
        run.manager->SetFileExtensionListToUpload({arguments.begin() + 2, arguments.end()});
        return run.manager->SendFilesInOutFolder() ? 0 : 1;
    }
    if (command == "enqueue" && arguments.size() == 3) {
        // No exchange: the URL only has to be well formed.
        ClientRun run("http://127.0.0.1:9/conserver", interval);
        for (auto number = std::stoul(arguments[1]); number <= std::stoul(arguments[2]); ++number)
            run.manager->SendAsyncProcessMessage(Numbered(number));
        return 0;
    }
    if (command == "flush" && arguments.size() == 2) {
        ClientRun run(arguments[1], interval);
        return run.manager->SendProcessMessagesInQueue() ? 0 : 1;
    }
    if (command == "drive" && arguments.size() >= 5) {
        // Queues the numbered messages in bursts of five, flushing and uploading after each burst,
        // then flushes and uploads until the queue and the outbox are empty (bounded).
        ClientRun run(arguments[1], interval);
        const std::vector<std::string> extensions(arguments.begin() + 4, arguments.end());
        run.manager->SetFileExtensionListToUpload(extensions);
        const auto first = std::stoul(arguments[2]);
        const auto last = std::stoul(arguments[3]);
        for (auto number = first; number <= last; ++number) {
            run.manager->SendAsyncProcessMessage(Numbered(number));
            if ((number - first) % 5 == 4 || number == last) {
                run.manager->SendProcessMessagesInQueue();
                run.manager->SendFilesInOutFolder();
            }
        }
        for (int round = 0; round < 200; ++round) {
            if (run.manager->GetSettings().serverAddress.empty()) break;
            const bool queueEmpty = CORE::OutputQueue(run.database).Count() == 0;
            if (queueEmpty && OutboxEmpty(extensions)) return 0;
            run.manager->SendProcessMessagesInQueue();
            run.manager->SendFilesInOutFolder();
        }
        return 1;
    }
    if (command == "download" && arguments.size() >= 5 && arguments.size() <= 7) {
        ClientRun run(arguments[1], interval);
        std::shared_ptr<CORE::ClientManager> shared(std::move(run.manager));
        CORE::FileProvider provider(nullptr, shared, run.database);
        const auto type = std::stoi(arguments[2]);
        const auto id = static_cast<std::uint32_t>(std::stoul(arguments[3]));
        const std::string& folder = arguments[4];
        std::unique_ptr<Common::DownloadFileResponseInfo> result;
        switch (type) {
            case 0: {
                std::optional<std::uint64_t> size;
                std::optional<std::string> digest;
                if (arguments.size() >= 6) size = std::stoull(arguments[5]);
                if (arguments.size() == 7) digest = arguments[6];
                result = provider.DownloadPackageSync(id, folder, 1, size, digest);
                break;
            }
            case 1:
                result = provider.DownloadCatalogSync(id, folder, 1);
                break;
            case 5:
                result = provider.DownloadAgentInstallerSync(id, folder, 1);
                break;
            case 6:
                result = provider.DownloadKontrelAgentSync(id, folder, 1);
                break;
            case 7:
                result = provider.DownloadAgentInstallerByRenovaSync(id, folder, 1);
                break;
            default:
                return UsageError(usage);
        }
        if (!result) return 1;
        std::cout << result->path << ' ' << result->sha256 << '\n';
        return 0;
    }
    return UsageError(usage);
}

}  // namespace

void RegisterClientManagerVerbs(VerbTable& verbs) { verbs["client"] = Client; }

}  // namespace Korvel::Probe
