#include "CORE/CommunicationSystem/Client/AZUREIOT/IoTHubCredentials.h"

#include "Base/Common/Security/Base64.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <stdexcept>

namespace Korvel::CORE {

std::string PercentEncode(const std::string& text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '_' || byte == '.' || byte == '~') {
            out += c;
        } else {
            out += '%';
            out += HEX[byte >> 4];
            out += HEX[byte & 0x0F];
        }
    }
    return out;
}

std::optional<IoTHubCredentials> IoTHubCredentials::Parse(const std::string& connectionString) {
    IoTHubCredentials credentials;
    std::optional<std::string> encodedKey;
    std::size_t start = 0;
    while (start <= connectionString.size()) {
        std::size_t end = connectionString.find(';', start);
        if (end == std::string::npos) end = connectionString.size();
        const std::string part = connectionString.substr(start, end - start);
        const std::size_t equals = part.find('=');
        if (equals != std::string::npos) {
            const std::string name = part.substr(0, equals);
            const std::string value = part.substr(equals + 1);
            if (name == "HostName") credentials.hostName = value;
            if (name == "DeviceId") credentials.deviceId = value;
            if (name == "SharedAccessKey") encodedKey = value;
        }
        start = end + 1;
    }
    if (credentials.hostName.empty() || credentials.deviceId.empty() || !encodedKey || encodedKey->empty() ||
        !IsBase64(*encodedKey))
        return std::nullopt;
    credentials.key = Base64Decode(*encodedKey);
    return credentials;
}

std::string IoTHubCredentials::UserName() const { return hostName + "/" + deviceId + "/?api-version=2021-04-12"; }

std::string IoTHubCredentials::DeviceBoundFilter() const { return "devices/" + deviceId + "/messages/devicebound/#"; }

std::string IoTHubCredentials::SasToken(std::chrono::system_clock::time_point expiry) const {
    const std::string resource = PercentEncode(hostName + "/devices/" + deviceId);
    const std::string se =
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(expiry.time_since_epoch()).count());
    const std::string toSign = resource + "\n" + se;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(toSign.data()), toSign.size(), digest, &length) == nullptr)
        throw std::runtime_error("HMAC-SHA256 failed");
    const std::string signature = Base64Encode(std::string(reinterpret_cast<const char*>(digest), length));
    return "SharedAccessSignature sr=" + resource + "&sig=" + PercentEncode(signature) + "&se=" + se;
}

}  // namespace Korvel::CORE
