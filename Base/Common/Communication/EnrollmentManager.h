#pragma once

#include "Base/Common/Communication/TimedMutexInfo.h"
#include "Base/Common/IO/HTTP/ApiClient.h"

#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace Korvel::Common {

/// Reads a decimal number with a string stream; throws std::out_of_range when the text is not
/// exactly one number that fits T.
template <typename T>
T StringToNumber(const std::string& text) {
    std::istringstream in(text);
    T value{};
    in >> value;
    if (in.fail() || !in.eof() || (!text.empty() && text.front() == '-'))
        throw std::out_of_range("not a number of the expected range: " + text);
    return value;
}

/// Enrols the device for remote messaging with the management server, under the process's HTTP
/// pacing lock, and reads the server's refusals.
class EnrollmentManager {
public:
    static constexpr const char* CORE_SUFFIX = "Dexmon";
    static constexpr const char* ENROLLMENT_PATH = "/api/device/enrollment";

    /// Uses the process's pacing lock.
    EnrollmentManager();
    explicit EnrollmentManager(std::shared_ptr<TimedMutexInfo> pacing);

    /// POSTs {"guid", "sufix", "version"} to "<url path>/api/device/enrollment"; empty when the
    /// exchange failed. A URL whose written port is not a 16-bit number throws before any request
    /// (the URL parser keeps such a port as an empty text).
    std::optional<IO::HTTP::ApiResponse> Enroll(const std::string& url, const std::string& guid,
                                                const std::string& sufix) const;
    /// The answer says that messaging is not configured for the device or that the server does not
    /// know the device. Never throws for a malformed body.
    static bool CheckIfMessagingIsNotConfigured(const IO::HTTP::ApiResponse& response);

private:
    std::shared_ptr<TimedMutexInfo> _pacing;
};

}  // namespace Korvel::Common
