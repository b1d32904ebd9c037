#pragma once

#include "Base/Common/IdentificationSystem/FirstInventory/OperatingSystemInfo.h"
#include "Base/Common/Util/ISystemWrapper.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace Korvel::CORE {

/// Language code to display text.
extern const std::map<std::string, std::string> languageMap;

/// The operating system: marketing name, version, kernel, languages, locale, device type and
/// install date, with the fixed texts of this platform.
class OperatingSystemInventory {
public:
    /// The marketing name out of the licence text of the setup assistant.
    static constexpr const char* NAME_COMMAND =
        "awk '/SOFTWARE LICENSE AGREEMENT FOR macOS/' '/System/Library/CoreServices/Setup "
        "Assistant.app/Contents/Resources/en.lproj/OSXSoftwareLicense.rtf' | awk -F'FOR ' '{print $2}' | awk -F\\\\ "
        "'{print $1}'";
    static constexpr const char* LOCALE_COMMAND =
        "defaults read /Library/Preferences/.GlobalPreferences.plist AppleLocale";
    static constexpr const char* VERSION_COMMAND = "system_profiler -xml SPSoftwareDataType ";
    /// The hardware overview's model line (system_profiler named by its full path).
    static std::string ModelCommand();
    static constexpr const char* PRODUCT_COMMAND = "ioreg -l | grep \"product-name\"";
    /// Created when the system's first setup finished.
    static std::filesystem::path SetupDoneFile();

    /// Takes the wrapper over; an empty one throws std::logic_error "System cannot be nullptr".
    explicit OperatingSystemInventory(std::unique_ptr<Common::ISystemWrapper> system);

    Common::OperatingSystemInfo GetInfo();

    /// The display text of a language code; the code itself (logged) when the map lacks it.
    std::string GetLanguage(const std::string& code) const;
    /// The model name, else the registry's product name, holds "book" in any case.
    bool isLaptop();
    /// Nothing on this platform.
    void FillManufacturer(Common::OperatingSystemInfo& info);
    /// Empty on this platform.
    std::string GetArchitecture();
    /// Empty on this platform.
    std::string GetDisplayVersion();

private:
    std::unique_ptr<Common::ISystemWrapper> _system;
};

/// The "os_version" of the software overview of system_profiler; left as it is when the tool
/// printed nothing. Output that is not a property list with an array root throws the parser's error.
void GetVersion(Common::OperatingSystemInfo& info);

/// The domain or search list of the resolver configuration.
class DomainInventory {
public:
    static std::filesystem::path ResolverFile();
    /// Empty when the file cannot be read or names no domain.
    std::string GetInfo();
};

}  // namespace Korvel::CORE
