#include "CORE/Business/ConfigurationManagerUser.h"

#include "Base/Common/Util/Logger.h"

namespace Korvel::CORE {

namespace {
constexpr const char* NOT_IMPLEMENTED = "Not implemented by User";
}  // namespace

ConfigurationManagerUser::ConfigurationManagerUser(std::string text) : _raw(std::move(text)) { _configuration = _raw; }

bool ConfigurationManagerUser::SetLastModificationDate(TimePoint) {
    KLOG_ERR(NOT_IMPLEMENTED);
    return false;
}

bool ConfigurationManagerUser::SetProfileIdBeforeUpdateByConsole(std::int64_t) {
    KLOG_ERR(NOT_IMPLEMENTED);
    return false;
}

bool ConfigurationManagerUser::UpdateProfileIdForInventory(std::int64_t) {
    KLOG_INF(NOT_IMPLEMENTED);
    return false;
}

bool ConfigurationManagerUser::Update(const std::string& text) {
    KLOG_INF("Updating configuration.");
    _configuration = text;
    return true;
}

std::optional<IConfigurationManager::TimePoint> ConfigurationManagerUser::GetLastModificationDate() {
    KLOG_ERR(NOT_IMPLEMENTED);
    return std::nullopt;
}

std::string ConfigurationManagerUser::GetRaw() { return _raw; }

std::optional<std::int64_t> ConfigurationManagerUser::GetProfileIdBeforeUpdateByConsole() {
    KLOG_ERR(NOT_IMPLEMENTED);
    return std::nullopt;
}

bool ConfigurationManagerUser::DeleteProfileIdBeforeUpdateByConsole() {
    KLOG_ERR(NOT_IMPLEMENTED);
    return false;
}

}  // namespace Korvel::CORE
