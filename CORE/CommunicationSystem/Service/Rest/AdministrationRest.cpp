#include "CORE/CommunicationSystem/Service/Rest/AdministrationRest.h"

#include "Base/Common/Entities/TaskResponseInfo.h"
#include "Base/Common/Platform/NestingLimit.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>
#include <boost/property_tree/json_parser.hpp>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <exception>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace Korvel::CORE {

namespace {

namespace http = boost::beast::http;

using RestDigest = std::array<unsigned char, EVP_MAX_MD_SIZE>;

// SHA-256 of a text; comparing digests takes the same time whatever the texts' lengths.
bool RestSha256(std::string_view text, RestDigest& digest) {
    unsigned int length = 0;
    return EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr) == 1 && length == 32;
}

}  // namespace

AdministrationRest::AdministrationRest(std::uint16_t port, std::weak_ptr<Common::IActionSystem> actionSystem,
                                       std::weak_ptr<IModuleValidator> validator,
                                       std::weak_ptr<Common::IModule> coreModule,
                                       std::weak_ptr<Common::IIdentificationSystem> identification)
    : _port(port),
      _identification(identification),
      _administration(std::move(actionSystem), std::move(validator), std::move(coreModule), std::move(identification),
                      AdministrationChannel::Rest) {}

AdministrationRest::~AdministrationRest() { Stop(); }

void AdministrationRest::Start() {
    std::lock_guard lock(_mutex);
    if (_server) return;
    auto server = std::make_unique<Common::IO::HTTP::HttpServerController>(_port, true, false, 1, 2);
    server->RegisterHandler(
        http::verb::post, TASK_ENDPOINT,
        [this](const Common::IO::HTTP::HttpRequest& request, Common::IO::HTTP::HttpResponse& response, const auto&) {
            response = Post(request, std::move(response));
        });
    server->RunAsync();
    _listeningPort = server->Port();
    _server = std::move(server);
}

void AdministrationRest::Stop() {
    std::unique_ptr<Common::IO::HTTP::HttpServerController> server;
    {
        std::lock_guard lock(_mutex);
        server = std::move(_server);
        _listeningPort = 0;
    }
    if (server) server->StopAfterAnswers(ANSWER_GRACE);
}

bool AdministrationRest::IsRunning() const {
    std::lock_guard lock(_mutex);
    return _server != nullptr;
}

std::uint16_t AdministrationRest::Port() const {
    std::lock_guard lock(_mutex);
    return _listeningPort;
}

bool AdministrationRest::IsRequestAuthorized(const Common::IO::HTTP::HttpRequest& request) const {
    const auto header = request.find(http::field::authorization);
    if (header == request.end()) return false;
    const auto raw = header->value();
    const std::string_view value(raw.data(), raw.size());
    const std::string_view scheme = BEARER;
    if (value.substr(0, scheme.size()) != scheme) return false;
    const auto identification = _identification.lock();
    if (!identification) return false;
    // An agent without a GUID has no credential to check: nobody is let in.
    const std::string guid = identification->GetGuid();
    if (guid.empty()) return false;
    RestDigest offered{};
    RestDigest expected{};
    if (!RestSha256(value.substr(scheme.size()), offered) || !RestSha256(guid, expected)) return false;
    return CRYPTO_memcmp(offered.data(), expected.data(), 32) == 0;
}

Common::IO::HTTP::HttpResponse AdministrationRest::Post(const Common::IO::HTTP::HttpRequest& request,
                                                        Common::IO::HTTP::HttpResponse response) {
    if (!IsRequestAuthorized(request)) {
        KLOG_WRN("unauthorized request");
        response.result(http::status::unauthorized);
        response.body().clear();
        return response;
    }
    Common::TaskResponse taskResponse;
    taskResponse.guid = _administration.GetGuid();
    // A body that is not JSON leaves the handler: the server answers it as any failing handler.
    boost::property_tree::ptree tree;
    const bool readable = Administration::IsNestingAllowed(request.body());
    if (readable) Common::NestingLimit::ReadJson(request.body(), tree);
    bool badRequest = false;
    std::unique_ptr<Common::TaskRequest> task;
    try {
        if (!readable) throw std::invalid_argument("the task nests deeper than the allowed levels");
        task = Administration::ReadTask(tree);
    } catch (const std::exception& error) {
        KLOG_WRN(boost::format("Error serializing task REST request %1%") % error.what());
        taskResponse.errorMessage = std::string("It was not possible to serialize task request: ") + error.what();
        taskResponse.taskStatus = Common::TaskResponseInfo::NOT_RUN_HERE;
        badRequest = true;
    }
    // An error while the task runs leaves the handler: the server answers it as any failing handler.
    if (task) PerformTask(task, taskResponse);
    try {
        std::ostringstream out;
        boost::property_tree::write_json(out, static_cast<boost::property_tree::ptree>(taskResponse), false);
        response.body() = out.str();
        response.result(badRequest ? http::status::bad_request : http::status::ok);
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error serializing task REST response %1%") % error.what());
        response.body() = R"({"Error":"Error serializing response"})";
        response.result(http::status::internal_server_error);
    }
    response.set(http::field::content_type, "application/json");
    return response;
}

void AdministrationRest::PerformTask(const std::unique_ptr<Common::TaskRequest>& task, Common::TaskResponse& response) {
    PrintRequestParameters(*task);
    _administration.PerformTask(task, response);
}

void AdministrationRest::PrintRequestParameters(const Common::TaskRequest& task) const {
    KLOG_INF(boost::format("REST application -> Code = %1%, actionCode = %2%, taskId = %3%") %
             static_cast<int>(task.applicationCode) % task.actionCode % task.id);
    for (const auto& [name, value] : task.parameters) {
        const std::string shown = Common::TaskRequest::IsSecretParameterName(name) ? Administration::MASK : value;
        KLOG_INF(" actionCode = " + std::to_string(task.actionCode) + " parameterName = " + name +
                 " paramerterValue = " + shown);
    }
}

}  // namespace Korvel::CORE
