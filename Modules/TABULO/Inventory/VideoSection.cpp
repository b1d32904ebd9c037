#include "Modules/TABULO/Inventory/VideoSection.h"

#include "Base/Common/Mac/AppleFundation.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/CommandRunner.h"
#include "Base/Common/Util/WxStringFromStdString.h"

#include <cstdint>
#include <optional>

namespace Korvel::Tabulo {

namespace {

namespace Platform = Korvel::Common::Platform;
using Korvel::Common::AppleFundation;

constexpr std::uint64_t VIDEO_MEGABYTE = 1048576;

wxString Report(const char* report, const char* label) {
    return WxStringFromStdString(Korvel::Common::CommandRunner::ExecCommand(VideoSection::ReportLine(report, label)));
}

/// A report line's value, asked of the tool the first time a card needs it: every card of one run
/// gets the same first matching line.
class ReportValue {
public:
    ReportValue(const char* report, const char* label) : _report(report), _label(label) {}
    const wxString& Get() {
        if (!_value) _value = Report(_report, _label);
        return *_value;
    }

private:
    const char* _report;
    const char* _label;
    std::optional<wxString> _value;
};

// The bytes of a memory size in megabytes; 0 (unknown) for a value that is no size: not a number
// (the property getter's -1), below 0, or too large to count in bytes.
std::uint64_t VideoMemoryBytes(std::int64_t megabytes) {
    if (megabytes <= 0 || static_cast<std::uint64_t>(megabytes) > UINT64_MAX / VIDEO_MEGABYTE) return 0;
    return static_cast<std::uint64_t>(megabytes) * VIDEO_MEGABYTE;
}

}  // namespace

std::string VideoSection::ReportLine(const char* report, const char* label) {
    return std::string(report) + " | grep -i \"" + label + "\" | awk -F\":\" '{print $2; exit}'";
}

void VideoSection::GetInfo(std::list<VideoInfo>& cards) {
    Platform::IRegistry& registry = Platform::Registry();
    const Platform::RegistryObject iterator = registry.MatchingServices(ACCELERATOR_CLASS);
    if (iterator == 0) return;
    ReportValue vendor(DISPLAYS_REPORT, "Vendor");
    ReportValue chipset(DISPLAYS_REPORT, "Chipset Model");
    ReportValue biosVersion(HARDWARE_REPORT, "Version");
    ReportValue efiVersion(HARDWARE_REPORT, "EFI Driver Version");
    while (const Platform::RegistryObject service = registry.IteratorNext(iterator)) {
        const Platform::CfValuePtr own = registry.Properties(service);
        if (!own) {
            registry.Release(service);
            continue;
        }
        VideoInfo card;
        card.size = VideoMemoryBytes(AppleFundation::GetCFDictionaryIntergerProperty(own, "VRAM,totalMB"));
        card.driverName = AppleFundation::GetCFDictionaryStringProperty(own, "CFBundleIdentifier");
        card.dac = AppleFundation::GetCFDictionaryStringProperty(own, "IOProviderClass");
        Platform::CfValuePtr parentProperties;
        if (const Platform::RegistryObject parent = registry.Parent(service)) {
            parentProperties = registry.Properties(parent);
            registry.Release(parent);
        }
        card.chipset = AppleFundation::GetCFDictionaryStringProperty(parentProperties, "model");
        card.name = card.chipset;
        if (card.driverName == "com.unknown.bundle" || card.chipset == "Unknown Unknown") {
            registry.Release(service);
            continue;
        }
        card.manufacturer = AppleFundation::GetCFDictionaryStringProperty(parentProperties, "vendor-id");
        if (card.manufacturer.empty()) card.manufacturer = vendor.Get();
        if (card.chipset.empty()) {
            card.chipset = chipset.Get();
            card.name = card.chipset;
        }
        card.date = 0;
        card.versionBios = biosVersion.Get();
        card.version = efiVersion.Get();
        cards.push_back(std::move(card));
        registry.Release(service);
    }
    registry.Release(iterator);
}

}  // namespace Korvel::Tabulo
