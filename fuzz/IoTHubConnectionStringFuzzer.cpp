// IoT Hub connection strings as the server's remote-messaging answer gives them.
#include "CORE/CommunicationSystem/Client/AZUREIOT/IoTHubCredentials.h"
#include "fuzz/FuzzLogging.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietLogging();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto credentials = Korvel::CORE::IoTHubCredentials::Parse(text);
    if (credentials) {
        if (credentials->hostName.empty() || credentials->deviceId.empty()) __builtin_trap();
        const std::string token = credentials->SasToken(std::chrono::system_clock::time_point(std::chrono::seconds(1)));
        // The signature is percent-encoded: no raw Base64 "+", "/" or "=" after "sig=".
        const std::string signature = token.substr(token.find("&sig=") + 5);
        if (signature.find_first_of("+/") != std::string::npos) __builtin_trap();
    }
    const std::string encoded = Korvel::CORE::PercentEncode(text);
    if (encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.~%") !=
        std::string::npos)
        __builtin_trap();
    return 0;
}
