#include "Modules/TABULO/CommonInventorySections/BoardSlotsSection.h"

#include "Base/Common/IdentificationSystem/SmBios/SmBios.h"
#include "Base/Common/Mac/MacXMLToJSONParser.h"
#include "Base/Common/Util/CommandRunner.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/WxStringFromStdString.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/property_tree/ptree.hpp>

#include <array>
#include <optional>

namespace Korvel::Tabulo {

namespace {

constexpr std::uint8_t SYSTEM_SLOTS = 9;
constexpr std::uint8_t TPM_DEVICE = 43;
constexpr std::size_t HANDLE = 0x02;
constexpr std::size_t DESIGNATION = 0x04;
constexpr std::size_t SLOT_TYPE = 0x05;
constexpr std::size_t CURRENT_USAGE = 0x07;
constexpr std::uint8_t IN_USE = 4;

std::int32_t Handle(const Korvel::Common::SmBios::CStruct& structure) {
    const auto bytes = structure.FieldBytes(HANDLE, 2);
    return bytes ? static_cast<std::int32_t>((*bytes)[0] | ((*bytes)[1] << 8)) : 0;
}

bool ContainsIgnoringCase(const wxString& text, const char* part) {
    return boost::algorithm::to_upper_copy(text.utf8_string()).find(part) != std::string::npos;
}

}  // namespace

std::string BoardSlotsSection::Type(std::uint8_t code) {
    static const std::array<const char*, 0x14> classic = {nullptr,
                                                          "Other",
                                                          "Unknown",
                                                          "ISA",
                                                          "MCA",
                                                          "EISA",
                                                          "PCI",
                                                          "PC Card (PCMCIA)",
                                                          "VL-VESA",
                                                          "Proprietary",
                                                          "Processor Card Slot",
                                                          "Proprietary Memory Card Slot",
                                                          "I/O Riser Card Slot",
                                                          "NuBus",
                                                          "PCI - 66MHz Capable",
                                                          "AGP",
                                                          "AGP 2X",
                                                          "AGP 4X",
                                                          "PCI-X",
                                                          "AGP 8X"};
    static const std::array<const char*, 0x17> modern = {"PC-98/C20",
                                                         "PC-98/C24",
                                                         "PC-98/E",
                                                         "PC-98/Local Bus",
                                                         "PC-98/Card",
                                                         "PCI Express",
                                                         "PCI Express x1",
                                                         "PCI Express x2",
                                                         "PCI Express x4",
                                                         "PCI Express x8",
                                                         "PCI Express x16",
                                                         "PCI Express Gen 2",
                                                         "PCI Express Gen 2 x1",
                                                         "PCI Express Gen 2 x2",
                                                         "PCI Express Gen 2 x4",
                                                         "PCI Express Gen 2 x8",
                                                         "PCI Express Gen 2 x16",
                                                         "PCI Express Gen 3",
                                                         "PCI Express Gen 3 x1",
                                                         "PCI Express Gen 3 x2",
                                                         "PCI Express Gen 3 x4",
                                                         "PCI Express Gen 3 x8",
                                                         "PCI Express Gen 3 x16"};
    if (code < classic.size()) return classic[code] ? classic[code] : "";
    if (code >= 0xa0 && code < 0xa0 + modern.size()) return modern[code - 0xa0];
    if (code == 0xc0) return "TPM Security Module";
    if (code == SECURITY_CHIP_TYPE) return "Apple T2 Security Chip";
    return {};
}

std::string BoardSlotsSection::CurrentUsage(std::uint8_t code) {
    switch (code) {
        case 1:
            return "Other";
        case 2:
            return "Unknown";
        case 3:
            return "Available";
        case IN_USE:
            return "In use";
        default:
            return {};
    }
}

void BoardSlotsSection::GetInfo(std::list<SmbSystemSlotInfo>& slots) {
    const std::shared_ptr<Korvel::Common::SmBios> table(_smbios);
    std::list<Korvel::Common::SmBios::CStruct*> structures;
    table->GetStructData(SYSTEM_SLOTS, structures);
    for (const auto* structure : structures) {
        SmbSystemSlotInfo slot;
        slot.slotId = Handle(*structure);
        slot.name = WxStringFromStdString(structure->StringField(DESIGNATION));
        if (const auto type = structure->FieldByte(SLOT_TYPE)) slot.type = Type(*type);
        if (const auto usage = structure->FieldByte(CURRENT_USAGE)) slot.description = CurrentUsage(*usage);
        slots.push_back(std::move(slot));
    }
    if (!GetTpmInfo(slots) || slots.empty()) return;
    SmbSystemSlotInfo& chip = slots.back();
    if (!ContainsIgnoringCase(chip.name, "TPM") && !ContainsIgnoringCase(chip.name, "T2")) return;
    table->GetStructData(TPM_DEVICE, structures);
    chip.slotId = structures.empty() ? -1 : Handle(*structures.front());
}

bool BoardSlotsSection::GetTpmInfo(std::list<SmbSystemSlotInfo>& slots) {
    return ParseBridgeReport(Korvel::Common::CommandRunner::ExecCommand(BRIDGE_COMMAND), slots);
}

bool BoardSlotsSection::ParseBridgeReport(const std::string& report, std::list<SmbSystemSlotInfo>& slots) {
    namespace pt = boost::property_tree;
    if (report.find_first_not_of(" \t\r\n") == std::string::npos) {
        KLOG_WRN(NO_CHIP);
        return false;
    }
    pt::ptree tree;
    Korvel::Common::MacXMLToJSONParser parser(report, tree);
    parser.Parse("plist.array");
    const pt::ptree none;
    for (const auto& [unusedKey, section] : tree.get_child("array", none)) {
        if (section.get<std::string>("_dataType", "") != "SPiBridgeDataType") continue;
        const auto items = section.get_child_optional("_items");
        if (!items || items->empty()) continue;
        const auto model = items->front().second.get_optional<std::string>("ibridge_model_name");
        if (!model) {
            KLOG_WRN(NO_CHIP);
            return false;
        }
        SmbSystemSlotInfo chip;
        chip.name = WxStringFromStdString(*model);
        chip.type = Type(SECURITY_CHIP_TYPE);
        chip.description = CurrentUsage(IN_USE);
        slots.push_back(std::move(chip));
        return true;
    }
    return false;
}

}  // namespace Korvel::Tabulo
