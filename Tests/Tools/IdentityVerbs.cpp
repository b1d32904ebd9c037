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

#include <boost/property_tree/ptree.hpp>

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

}  // namespace

void RegisterIdentityVerbs(VerbTable& verbs) {
    verbs["hwhash"] = HwHash;
    verbs["first-inventory"] = FirstInventory;
    verbs["hardware"] = Hardware;
    verbs["cloudid"] = CloudId;
}

}  // namespace Korvel::Probe
