#pragma once

#include <filesystem>
#include <string_view>

namespace Korvel::Common::Platform {

/// Maps the absolute system paths the agent uses ("/etc", "/tmp", "/Applications", ...) onto the
/// real file system. Tests install a prefix so nothing outside their own folder is touched.
class IFileSystemRoot {
public:
    virtual ~IFileSystemRoot() = default;
    /// The real location of an absolute system path.
    virtual std::filesystem::path SystemPath(std::string_view absolutePath) const = 0;
};

}  // namespace Korvel::Common::Platform
