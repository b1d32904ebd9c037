// Probe verbs of the agent's identity: the hardware hash of this machine or of an SMBIOS dump, and
// this machine's first inventory.
#include "Base/Common/Entities/PropertyTreeJson.h"
#include "Base/Common/IdentificationSystem/SmBios/SmBios.h"
#include "Base/Common/Platform/Platform.h"
#include "CORE/IdentificationSystem/HardwareHash/HardwareHasher.h"
#include "CORE/IdentificationSystem/HardwareHash/HwHashCalculator.h"
#include "CORE/IdentificationSystem/HardwareHash/UuidLoader.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/CloudMetadataClient.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/CommandLineWrapper.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/FirstInventoryHarvester.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/MemoryInventory.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/ProcessorsInventory.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/SetupInventory.h"
#include "Tests/Tools/ProbeVerbs.h"
#include "Tests/Tools/SmBiosDump.h"
#include "Tests/Tools/SmBiosImage.h"

#include <boost/property_tree/ptree.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace Korvel::Probe {

namespace {

namespace Platform = Korvel::Common::Platform;
using Korvel::Common::SmBios;

// hwhash [--dmi-dump FILE]: the four serials, the hash and the UUID, one "name: value" line each.
int HwHash(const Arguments& arguments) {
    const bool fromDump = arguments.size() == 2 && arguments[0] == "--dmi-dump";
    if (!arguments.empty() && !fromDump) return UsageError("hwhash [--dmi-dump FILE]");
    if (fromDump && !ServeDump(arguments[1])) return 1;
    using namespace Korvel::CORE::HardwareHash;
    const auto smbios = std::make_shared<SmBios>();
    const auto serials = HardwareHasher::LoadSerials(smbios);
    std::cout << "chassis: " << serials.chassis << '\n'
              << "system: " << serials.system << '\n'
              << "baseboard: " << serials.baseboard << '\n'
              << "processor: " << serials.processor << '\n'
              << "hash: " << HwHashCalculator(serials.chassis, serials.system, serials.baseboard, serials.processor)()
              << '\n'
              << "uuid: " << UuidLoader(smbios).GetUUID() << '\n';
    return 0;
}

// first-inventory [PROFILE]: this machine's first inventory as compact JSON.
int FirstInventory(const Arguments& arguments) {
    if (arguments.size() > 1) return UsageError("first-inventory [PROFILE]");
    const std::uint64_t profile = arguments.empty() ? 0 : std::stoull(arguments[0]);
    const auto smbios = std::make_shared<SmBios>();
    const auto inventory = Korvel::CORE::FirstInventoryHarvester(smbios, profile).GetFirstInventory();
    std::cout << Korvel::Common::CompactJson(inventory) << '\n';
    return 0;
}

// hardware [--dmi-dump FILE]: the memory record and its devices, the setup record and its ports,
// and the processors, one "kind: JSON" line each. With FILE the SMBIOS collectors read the dump;
// without it, this machine's road (its table when valid, else the command-line collectors).
int Hardware(const Arguments& arguments) {
    const bool fromDump = arguments.size() == 2 && arguments[0] == "--dmi-dump";
    if (!arguments.empty() && !fromDump) return UsageError("hardware [--dmi-dump FILE]");
    if (fromDump && !ServeDump(arguments[1])) return 1;
    using namespace Korvel::CORE;
    auto smbios = std::make_shared<SmBios>();
    // A dump is served as the firmware's table, so it is valid; this machine's road follows the
    // harvester's choice.
    const bool table = smbios->IsValid();
    Korvel::Common::MemoryInfo memory;
    Korvel::Common::SetupInfo setup;
    std::vector<Korvel::Common::ProcessorInfo> processors;
    if (table) {
        memory = MemoryInventory(smbios).GetInfo();
        setup = SetupInventory(smbios).GetInfo();
        processors = ProcessorsInventory(smbios).GetInfo();
    } else {
        memory = AlternativeMemoryInventory(std::make_unique<Korvel::Common::CommandLineWrapper>()).GetInfo();
        setup = AlternativeSetupInventory(std::make_unique<Korvel::Common::CommandLineWrapper>()).GetInfo();
        setup.cloudId = CloudMetadataClient().GetCloudId(setup);
        processors = AlternativeProcessorsInventory(std::make_unique<Korvel::Common::CommandLineWrapper>()).GetInfo();
    }
    std::ostringstream lines;
    lines << "road: " << (table ? "smbios" : "alternative") << '\n';
    lines << "memory: " << static_cast<json::JSON>(memory).strUgly() << '\n';
    for (const auto& device : memory.devices)
        lines << "memoryDevice: " << static_cast<json::JSON>(device).strUgly() << '\n';
    lines << "setup: " << static_cast<json::JSON>(setup).strUgly() << '\n';
    for (const auto& port : setup.portConnectors) lines << "port: " << static_cast<json::JSON>(port).strUgly() << '\n';
    for (const auto& processor : processors)
        lines << "processor: " << static_cast<json::JSON>(processor).strUgly() << '\n';
    // The collectors write progress lines of their own to standard output; the records come last.
    std::cout << lines.str();
    return 0;
}

/// "host:port" as an endpoint; false when there is no colon.
bool ParseEndpoint(const std::string& text, Korvel::CORE::CloudMetadataClient::Endpoint& endpoint) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    endpoint = {text.substr(0, colon), text.substr(colon + 1)};
    return true;
}

// cloudid [--aws H:P] [--gcp H:P] --manufacturer M [--product P --version V --uuid U
//         --board-manufacturer B --tag T]: the cloud instance id of a setup record with those fields.
int CloudId(const Arguments& arguments) {
    static const char* usage =
        "cloudid [--aws H:P] [--gcp H:P] --manufacturer M [--product P] [--version V] [--uuid U] "
        "[--board-manufacturer B] [--tag T]";
    using Korvel::CORE::CloudMetadataClient;
    CloudMetadataClient::Endpoint aws{CloudMetadataClient::AWS_DEFAULT_HOST, CloudMetadataClient::DEFAULT_PORT};
    CloudMetadataClient::Endpoint gcp{CloudMetadataClient::GCP_DEFAULT_HOST, CloudMetadataClient::DEFAULT_PORT};
    Korvel::Common::SetupInfo setup;
    bool manufacturer = false;
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        if (i + 1 >= arguments.size()) return UsageError(usage);
        const std::string& name = arguments[i];
        const std::string& value = arguments[i + 1];
        if (name == "--aws") {
            if (!ParseEndpoint(value, aws)) return UsageError(usage);
        } else if (name == "--gcp") {
            if (!ParseEndpoint(value, gcp)) return UsageError(usage);
        } else if (name == "--manufacturer") {
            setup.system.manufacturer = value;
            manufacturer = true;
        } else if (name == "--product") {
            setup.system.product = value;
        } else if (name == "--version") {
            setup.system.version = value;
        } else if (name == "--uuid") {
            setup.system.id = wxString::FromUTF8(value);
        } else if (name == "--board-manufacturer") {
            setup.baseBoard.manufacturer = value;
        } else if (name == "--tag") {
            setup.baseBoard.tag = value;
        } else {
            return UsageError(usage);
        }
    }
    if (!manufacturer) return UsageError(usage);
    std::cout << CloudMetadataClient(aws, gcp).GetCloudId(setup) << '\n';
    return 0;
}

// smbios-image DUMP OUT [--serial S]: a sparse physical-memory image holding the dump's table at
// the legacy firmware address, as the firmware scan of a machine without EFI finds it; with S every
// system, baseboard, chassis and processor serial becomes S (so each image has its own hash).
int SmBiosImageVerb(const Arguments& arguments) {
    static const char* usage = "smbios-image DUMP OUT [--serial S]";
    if (arguments.size() != 2 && !(arguments.size() == 4 && arguments[2] == "--serial")) return UsageError(usage);
    std::string error;
    auto smbios = ReadDump(arguments[0], error);
    if (!smbios) {
        std::cerr << error << '\n';
        return 1;
    }
    if (arguments.size() == 4) ReplaceSerials(*smbios, arguments[3]);
    SealEntryPoint(*smbios, static_cast<std::uint32_t>(IMAGE_TABLE));
    const std::filesystem::path out = arguments[1];
    std::filesystem::remove(out);
    { std::ofstream create(out, std::ios::binary); }
    std::filesystem::resize_file(out, IMAGE_SIZE);
    std::fstream image(out, std::ios::binary | std::ios::in | std::ios::out);
    image.seekp(static_cast<std::streamoff>(IMAGE_ENTRY_POINT));
    image.write(reinterpret_cast<const char*>(smbios->entryPoint.data()),
                static_cast<std::streamsize>(smbios->entryPoint.size()));
    image.seekp(static_cast<std::streamoff>(IMAGE_TABLE));
    image.write(reinterpret_cast<const char*>(smbios->table.data()),
                static_cast<std::streamsize>(smbios->table.size()));
    if (!image.flush()) {
        std::cerr << "cannot write " << out << '\n';
        return 1;
    }
    return 0;
}

// smbios-table OUT: the table this machine's road reads (the firmware's through the physical-memory
// device, else the registry's) written as a "dmidecode --dump-bin" file; 1 when there is none.
int SmBiosTableVerb(const Arguments& arguments) {
    if (arguments.size() != 1) return UsageError("smbios-table OUT");
    const SmBios smbios;
    const auto& buffer = smbios.Buffer();
    if (!smbios.IsValid() || buffer.size() < SmBios::BUFFER_HEADER_SIZE) {
        std::cerr << "no SMBIOS table\n";
        return 1;
    }
    SmBiosTable table;
    table.entryPoint = EntryPointFor(buffer[1], buffer[2]);
    table.table.assign(buffer.begin() + SmBios::BUFFER_HEADER_SIZE, buffer.end());
    if (!WalkTable(table)) {
        std::cerr << "the table read back has a cut structure\n";
        return 1;
    }
    SealEntryPoint(table, 0x20);
    std::ofstream out(arguments[0], std::ios::binary);
    out.write(reinterpret_cast<const char*>(table.entryPoint.data()),
              static_cast<std::streamsize>(table.entryPoint.size()));
    out << std::string(0x20 - table.entryPoint.size(), '\0');
    out.write(reinterpret_cast<const char*>(table.table.data()), static_cast<std::streamsize>(table.table.size()));
    return out.flush() ? 0 : 1;
}

}  // namespace

void RegisterIdentityVerbs(VerbTable& verbs) {
    verbs["hwhash"] = HwHash;
    verbs["first-inventory"] = FirstInventory;
    verbs["hardware"] = Hardware;
    verbs["cloudid"] = CloudId;
    verbs["smbios-image"] = SmBiosImageVerb;
    verbs["smbios-table"] = SmBiosTableVerb;
}

}  // namespace Korvel::Probe
