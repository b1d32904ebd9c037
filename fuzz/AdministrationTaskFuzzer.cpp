// Administration tasks as they arrive from the notification hub and at the local "/task" endpoint.
#include "Base/Common/IO/HTTP/HttpServerTypes.h"
#include "CORE/CommunicationSystem/Service/Rest/AdministrationRest.h"
#include "CORE/CommunicationSystem/Service/WebSocket/ServerMessageProcessor.h"
#include "fuzz/FuzzLogging.h"

#include <boost/property_tree/exceptions.hpp>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// The identity of the fuzzed agent: a fixed GUID, nothing else.
class FuzzIdentity final : public Korvel::Common::IIdentificationSystem {
public:
    std::string GetHwHash() const override { return "hash"; }
    Korvel::Common::FirstInventoryInfo GetFirstInventory() const override { return {}; }
    std::weak_ptr<Korvel::Common::SmBios> GetSmBios() const override { return {}; }
    std::string GetGuid() const override { return "fuzz-guid"; }
    std::string GetToken() override { return {}; }
    bool GetAcceptanceStatus() const override { return true; }
    std::optional<std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>> GetLastRegisterTime()
        const override {
        return std::nullopt;
    }
    void SetAcceptanceStatus(bool) override {}
    void SetLastRegisterTime(std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>) override {}
    bool UpdateGuid(const std::string&) override { return false; }
    bool UpdateToken(const std::string&) override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietLogging();
    static const auto identity = std::make_shared<FuzzIdentity>();
    const std::string text(reinterpret_cast<const char*>(data), size);
    // No action system, gate or core module: every readable task is read whole and answered 8.
    Korvel::CORE::ServerMessageProcessor processor({}, {}, {}, identity);

    // The input as a whole hub message.
    auto message = nlohmann::json::parse(text, nullptr, false);
    if (!message.is_discarded()) {
        (void)Korvel::CORE::ServerMessageProcessor::DescribeForLog(message);
        try {
            (void)processor.ReadMessage(message);
        } catch (const nlohmann::json::exception&) {
            // A request member of the wrong JSON type; the hub client logs it.
        }
    }
    // The input as the task text of a well-formed hub message: always exactly one answer part.
    nlohmann::json wrapped = {{"type", 1}, {"target", "OnMessage"}, {"arguments", {{{"data", text}}}}};
    (void)Korvel::CORE::ServerMessageProcessor::DescribeForLog(wrapped);
    if (processor.ReadMessage(wrapped).size() != 1) __builtin_trap();

    // The input as the body of an authorised "/task" request.
    Korvel::CORE::AdministrationRest rest(0, {}, {}, {}, identity);
    Korvel::Common::IO::HTTP::HttpRequest request{boost::beast::http::verb::post, "/task", 11};
    request.set(boost::beast::http::field::authorization, "Bearer fuzz-guid");
    request.body() = text;
    try {
        const auto response = rest.Post(request, {});
        if (response.result_int() != 200 && response.result_int() != 400) __builtin_trap();
        if (response.body().empty() || response.body().back() != '\n') __builtin_trap();
    } catch (const boost::property_tree::ptree_error&) {
        // Not JSON: the server answers it with 500.
    }
    return 0;
}
