#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace Korvel::CORE {

/// What the device client takes from an IoT Hub connection string.
struct IoTHubCredentials {
    std::string hostName;
    std::string deviceId;
    /// The shared access key, Base64-decoded.
    std::string key;

    /// Reads "HostName=<h>;DeviceId=<d>;SharedAccessKey=<Base64>" in any order, other keys ignored;
    /// none when a part is missing or empty or the key is not Base64.
    static std::optional<IoTHubCredentials> Parse(const std::string& connectionString);

    /// "<h>/<d>/?api-version=2021-04-12", the MQTT user name of the device.
    std::string UserName() const;
    /// "devices/<d>/messages/devicebound/#", the cloud-to-device topic filter.
    std::string DeviceBoundFilter() const;
    /// The SAS token that is valid until `expiry` (seconds since the epoch):
    /// "SharedAccessSignature sr=<E(r)>&sig=<E(Base64(HMAC-SHA256(key, E(r) + "\n" + se)))>&se=<se>"
    /// with r = "<h>/devices/<d>".
    std::string SasToken(std::chrono::system_clock::time_point expiry) const;
};

/// Percent-encodes every byte outside A-Z a-z 0-9 - _ . ~ with upper-case hexadecimal digits.
std::string PercentEncode(const std::string& text);

}  // namespace Korvel::CORE
