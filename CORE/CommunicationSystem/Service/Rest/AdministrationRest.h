#pragma once

#include "Base/Common/IO/HTTP/HttpServerController.h"
#include "Base/Common/IO/HTTP/HttpServerTypes.h"
#include "CORE/CommunicationSystem/Service/WebSocket/Administration.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace Korvel::CORE {

/// The local HTTPS endpoint POST "/task": the server posts one administration task with the agent's
/// GUID as Bearer credential and gets the task's answer in the same exchange. Start and Stop come
/// from one thread at a time; requests are served on the server's two threads.
class AdministrationRest {
public:
    static constexpr const char* TASK_ENDPOINT = "/task";
    static constexpr const char* BEARER = "Bearer ";
    /// How long Stop lets the exchanges in progress finish writing their answers.
    static constexpr std::chrono::milliseconds ANSWER_GRACE{5000};

    AdministrationRest(std::uint16_t port, std::weak_ptr<Common::IActionSystem> actionSystem,
                       std::weak_ptr<IModuleValidator> validator, std::weak_ptr<Common::IModule> coreModule,
                       std::weak_ptr<Common::IIdentificationSystem> identification);
    ~AdministrationRest();
    AdministrationRest(const AdministrationRest&) = delete;
    AdministrationRest& operator=(const AdministrationRest&) = delete;

    /// Listens (TLS, every interface) unless it already does; throws when the port cannot be bound.
    void Start();
    /// Stops listening; the answers in progress are finished first (at most ANSWER_GRACE).
    void Stop();
    /// Whether the endpoint listens.
    bool IsRunning() const;
    /// The port it listens on (the chosen one for port 0); 0 while stopped.
    std::uint16_t Port() const;

    /// Answers one request: 401 without valid authorisation, else the task's answer as JSON.
    Common::IO::HTTP::HttpResponse Post(const Common::IO::HTTP::HttpRequest& request,
                                        Common::IO::HTTP::HttpResponse response);
    /// True only for "Bearer " followed by the agent's current GUID, which must not be empty;
    /// compared in constant time.
    bool IsRequestAuthorized(const Common::IO::HTTP::HttpRequest& request) const;
    /// Logs the request and runs the task.
    void PerformTask(const std::unique_ptr<Common::TaskRequest>& task, Common::TaskResponse& response);
    /// The request lines of the log, secret parameter values masked.
    void PrintRequestParameters(const Common::TaskRequest& task) const;

private:
    std::uint16_t _port;
    std::weak_ptr<Common::IIdentificationSystem> _identification;
    Administration _administration;
    mutable std::mutex _mutex;
    std::unique_ptr<Common::IO::HTTP::HttpServerController> _server;
    std::uint16_t _listeningPort = 0;
};

}  // namespace Korvel::CORE
