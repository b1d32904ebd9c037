#include "Base/Common/Platform/Environment.h"

#include "Base/Common/Platform/Platform.h"

#include <cstdlib>
#include <stdexcept>

namespace Korvel::Common::Platform {

namespace {

/// Whether an absolute path names the folder or something below it (compared by name).
bool Inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const auto normalPath = path.lexically_normal();
    const auto normalFolder = folder.lexically_normal();
    auto element = normalPath.begin();
    for (const auto& part : normalFolder) {
        if (part.empty()) continue;  // a trailing separator
        if (element == normalPath.end() || *element != part) return false;
        ++element;
    }
    return true;
}

}  // namespace

std::optional<std::string> EnvironmentVariable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

bool Testing() {
#ifdef KORVEL_TEST_HOOKS
    return std::getenv("KORVEL_TESTING") != nullptr;
#else
    return false;
#endif
}

std::filesystem::path HomeFolder() {
    std::filesystem::path home;
    if (const auto variable = EnvironmentVariable("HOME"); variable && !variable->empty()) {
        home = *variable;
    } else {
        auto& users = UserDirectory();
        if (const auto user = users.ById(users.EffectiveUserId())) home = user->home;
    }
    // The root itself: "/" for the identity root, which refuses while testing.
    const auto root = SystemPath("/");
    if (home.empty() || (home.is_absolute() && Inside(home, root))) return home;
    if (Testing()) throw std::logic_error("home folder outside the test root: " + home.string());
    return home.is_absolute() ? SystemPath(home.string()) : home;
}

}  // namespace Korvel::Common::Platform
