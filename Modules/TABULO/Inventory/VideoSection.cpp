#include "Modules/TABULO/Inventory/VideoSection.h"

#include "Base/Common/Mac/AppleFundation.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/CommandRunner.h"
#include "Base/Common/Util/WxStringFromStdString.h"

namespace Korvel::Tabulo {

namespace {

namespace Platform = Korvel::Common::Platform;
using Korvel::Common::AppleFundation;

constexpr std::uint64_t MEGABYTE = 1048576;

wxString Report(const char* report, const char* label) {
    return WxStringFromStdString(Korvel::Common::CommandRunner::ExecCommand(VideoSection::ReportLine(report, label)));
}

}  // namespace

std::string VideoSection::ReportLine(const char* report, const char* label) {
    return std::string(report) + " | grep -i \"" + label + "\" | awk -F\":\" '{print $2; exit}'";
}

void VideoSection::GetInfo(std::list<VideoInfo>& cards) {
    Platform::IRegistry& registry = Platform::Registry();
    const Platform::RegistryObject iterator = registry.MatchingServices(ACCELERATOR_CLASS);
    if (iterator == 0) return;
    while (const Platform::RegistryObject service = registry.IteratorNext(iterator)) {
        const Platform::CfValuePtr own = registry.Properties(service);
        if (!own) {
            registry.Release(service);
            continue;
        }
        VideoInfo card;
        card.size =
            static_cast<std::uint64_t>(AppleFundation::GetCFDictionaryIntergerProperty(own, "VRAM,totalMB")) * MEGABYTE;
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
        if (card.manufacturer.empty()) card.manufacturer = Report(DISPLAYS_REPORT, "Vendor");
        if (card.chipset.empty()) {
            card.chipset = Report(DISPLAYS_REPORT, "Chipset Model");
            card.name = card.chipset;
        }
        card.date = 0;
        card.versionBios = Report(HARDWARE_REPORT, "Version");
        card.version = Report(HARDWARE_REPORT, "EFI Driver Version");
        cards.push_back(std::move(card));
        registry.Release(service);
    }
    registry.Release(iterator);
}

}  // namespace Korvel::Tabulo
