#include "Base/Common/Platform/PrefixedFileSystemRoot.h"

#include "Base/Common/Platform/Environment.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace Korvel::Common::Platform {

PrefixedFileSystemRoot::PrefixedFileSystemRoot(std::filesystem::path prefix) : _prefix(std::move(prefix)) {}

std::shared_ptr<PrefixedFileSystemRoot> PrefixedFileSystemRoot::FromEnvironment() {
    std::filesystem::path prefix;
#ifdef KORVEL_TEST_HOOKS
    if (const char* root = std::getenv("KORVEL_ROOT"); root != nullptr && *root != '\0') prefix = root;
#endif
    return std::make_shared<PrefixedFileSystemRoot>(prefix);
}

std::filesystem::path PrefixedFileSystemRoot::SystemPath(std::string_view absolutePath) const {
    const std::filesystem::path path{std::string(absolutePath)};
    if (!path.is_absolute()) throw std::invalid_argument("system path must be absolute: " + path.string());
    if (_prefix.empty()) {
        if (Testing()) throw std::logic_error("unprefixed system path while testing: " + path.string());
        return path;
    }
    return _prefix / path.relative_path();
}

}  // namespace Korvel::Common::Platform
