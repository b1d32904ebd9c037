#pragma once

#include "Base/Common/Entities/DownloadFileType.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

namespace Korvel::Common {

/// What to download: its kind, the local destination and the server's id of the file.
class DownloadFileRequestInfo {
public:
    /// Every caller sets the type; -1 until then.
    DownloadFileType type = static_cast<DownloadFileType>(-1);
    /// Local destination chosen by the caller.
    std::string path;
    /// The server's identifier of the file.
    std::int32_t id = -1;
    std::int32_t maxRetries = 0;
    std::int32_t currentRetry = 0;
    /// Bytes the finished file must have (not serialised); compared by the resumable download.
    std::optional<std::uint64_t> expectedLength;
    /// SHA-256 (hexadecimal, any case) the server's record gives for the file (not serialised); a
    /// finished file with another digest is deleted.
    std::optional<std::string> expectedSha256;

    /// "Id", "Type", "Path", "CurrentRetry", "MaxRetries".
    operator boost::property_tree::ptree() const;
    /// The type's text name, "/" and the id, for example "Package/15".
    operator std::string() const;
};

/// The tree as compact JSON.
std::ostream& operator<<(std::ostream& out, const DownloadFileRequestInfo& request);
/// Reads the JSON written by operator<<; throws the property tree's errors on bad text or a
/// missing key.
std::istream& operator>>(std::istream& in, DownloadFileRequestInfo& request);

}  // namespace Korvel::Common
