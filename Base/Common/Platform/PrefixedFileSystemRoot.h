#pragma once

#include "Base/Common/Platform/IFileSystemRoot.h"

#include <filesystem>
#include <memory>

namespace Korvel::Common::Platform {

/// System paths below a folder prefix; with an empty prefix, the paths themselves.
class PrefixedFileSystemRoot : public IFileSystemRoot {
public:
    /// An empty prefix maps every path onto itself.
    explicit PrefixedFileSystemRoot(std::filesystem::path prefix);

    /// The host root: identity, or in test-hook builds the folder named by KORVEL_ROOT when set.
    static std::shared_ptr<PrefixedFileSystemRoot> FromEnvironment();

    /// Throws std::invalid_argument for a relative path; in test-hook builds, throws
    /// std::logic_error for an unprefixed path while KORVEL_TESTING is set.
    std::filesystem::path SystemPath(std::string_view absolutePath) const override;

    const std::filesystem::path& Prefix() const { return _prefix; }

private:
    std::filesystem::path _prefix;
};

}  // namespace Korvel::Common::Platform
