// ipc_peer: either IPC endpoint in a process of its own, over the queue names it is given.
//   ipc_peer user|service --log FILE [--register NAME] [--s2u PREFIX] [--u2s PREFIX]
//                         [--user-program PATH] [--<time> MILLISECONDS ...]
// Prints every received message as one JSON line {"product","action","name","value"} (the service
// side also {"session": id} for each accepted registration), and sends each JSON line it reads
// ({"product","action","name","value","session"}), answering {"sent": true|false}; the end of its
// input ends it. Times: io, ping, idle, error, pause, create, state, register-pause, open-pause,
// first-wait, log-window. --level N sets the log level (7 unless given); --stall 1 makes the user
// side's message callback never return after it printed the first message, so that the process
// stops reading what the service sends.
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Utf8Locale.h"
#include "CORE/CommunicationSystem/IPC/IPCCore.h"
#include "CORE/CommunicationSystem/IPC/IPCUser.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace Korvel;

std::mutex outputMutex;

void PrintLine(const nlohmann::json& line) {
    std::lock_guard lock(outputMutex);
    std::cout << line.dump() << std::endl;
}

int Usage() {
    std::cerr << "usage: ipc_peer user|service --log FILE [--register NAME] [--s2u PREFIX] [--u2s PREFIX] "
                 "[--user-program PATH] [--io|--ping|--idle|--error|--pause|--create|--state|--register-pause|"
                 "--open-pause|--first-wait MS]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Korvel::Common::UseUtf8Locale();
    if (argc < 2) return Usage();
    const std::string side = argv[1];
    if (side != "user" && side != "service") return Usage();
    CORE::IPCQueueNames names;
    CORE::IPCTimes times;
    std::string log;
    std::string userProgram;
    const std::map<std::string, std::chrono::milliseconds*> durations{{"--io", &times.io},
                                                                      {"--ping", &times.pingPeriod},
                                                                      {"--idle", &times.idleLimit},
                                                                      {"--error", &times.errorWindow},
                                                                      {"--pause", &times.channelPause},
                                                                      {"--create", &times.createRetryPause},
                                                                      {"--state", &times.stateDeadline},
                                                                      {"--register-pause", &times.registerRetryPause},
                                                                      {"--open-pause", &times.openRetryPause},
                                                                      {"--first-wait", &times.firstRegistrationWait},
                                                                      {"--log-window", &times.logPaceWindow}};
    std::string level = "7";
    bool stall = false;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--log")
            log = value;
        else if (option == "--register")
            names.registerQueue = value;
        else if (option == "--s2u")
            names.serviceToUserPrefix = value;
        else if (option == "--u2s")
            names.userToServicePrefix = value;
        else if (option == "--user-program")
            userProgram = value;
        else if (option == "--level")
            level = value;
        else if (option == "--stall")
            stall = value == "1";
        else if (const auto found = durations.find(option); found != durations.end())
            *found->second = std::chrono::milliseconds(std::stoll(value));
        else
            return Usage();
    }
    if (log.empty()) return Usage();
    auto* logger = Common::Logger::GetInstance();
    Common::Logger::SetLogName(log);
    logger->SetLogLevel(level);

    const auto onMessage = [stall](const Common::IPCMessage& message, std::uint64_t) {
        PrintLine({{"product", message.productCode},
                   {"action", message.actionCode},
                   {"name", message.paramName},
                   {"value", message.paramValue}});
        while (stall) std::this_thread::sleep_for(std::chrono::seconds(1));
    };
    std::shared_ptr<Common::ICommunicationIPC> endpoint;
    if (side == "user") {
        endpoint = std::make_shared<CORE::IPCUser>(onMessage, names, times);
    } else {
        endpoint = std::make_shared<CORE::IPCCore>(
            onMessage,
            [](std::uint64_t session) {
                PrintLine({{"session", session}});
            },
            names, times,
            userProgram.empty() ? CORE::IPCCore::DefaultUserProgram() : std::filesystem::path(userProgram));
    }
    for (std::string line; std::getline(std::cin, line);) {
        if (line.empty()) continue;
        const auto request = nlohmann::json::parse(line, nullptr, false);
        if (!request.is_object()) {
            PrintLine({{"error", "not a JSON object"}});
            continue;
        }
        const Common::IPCMessage message(request.value("product", 0), request.value("action", 0),
                                         request.value("name", std::string()), request.value("value", std::string()));
        const bool sent = endpoint->IPCSendMessage(message, request.value("session", CORE::IPC_SERVICE_SESSION_ID));
        PrintLine({{"sent", sent}});
    }
    endpoint.reset();
    return 0;
}
