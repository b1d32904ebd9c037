#pragma once

// Shared pieces of the collector tests: tool outputs built from tables, registry trees written
// into the test root, the log lines of a run.

#include "Tests/Support/DataBaseTestSupport.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// A property-list document around `body` (the content of its root element), as the tools print it.
inline std::string Plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

inline std::string PlistKey(const std::string& key, const std::string& value) {
    return "<key>" + key + "</key>" + value;
}
inline std::string PlistString(const std::string& text) { return "<string>" + text + "</string>"; }
inline std::string PlistInteger(std::int64_t number) { return "<integer>" + std::to_string(number) + "</integer>"; }

/// One partition of a diskutil listing and, when `base` is set, its media entry in the registry.
struct ListedPartition {
    std::string id;
    std::string content;
    std::string uuid;
    std::int64_t size = 0;
    std::optional<std::int64_t> base;
};

/// `diskutil list -plist <disk>` for one whole disk; without partitions when `partitions` is empty.
inline std::string DiskutilList(const std::string& disk, const std::string& content, std::int64_t size,
                                const std::vector<ListedPartition>& partitions) {
    std::string entries;
    for (const auto& partition : partitions)
        entries += "<dict>" + PlistKey("Content", PlistString(partition.content)) +
                   PlistKey("DeviceIdentifier", PlistString(partition.id)) +
                   PlistKey("DiskUUID", PlistString(partition.uuid)) + PlistKey("Size", PlistInteger(partition.size)) +
                   "</dict>";
    std::string whole = PlistKey("Content", PlistString(content)) + PlistKey("DeviceIdentifier", PlistString(disk));
    if (!partitions.empty()) whole += PlistKey("Partitions", "<array>" + entries + "</array>");
    whole += PlistKey("Size", PlistInteger(size));
    return Plist("<dict>" + PlistKey("AllDisksAndPartitions", "<array><dict>" + whole + "</dict></array>") + "</dict>");
}

/// Loads a registry of partition media (IOMedia entries with "BSD Name" and "Base") into the root's
/// registry; partitions without a base get no entry.
inline void LoadPartitionMedia(TestRoot& root, const std::vector<ListedPartition>& partitions) {
    nlohmann::json children = nlohmann::json::array();
    for (const auto& partition : partitions) {
        if (!partition.base) continue;
        children.push_back(
            {{"name", partition.id},
             {"class", "IOMedia"},
             {"properties", nlohmann::json::array(
                                {nlohmann::json::array({"BSD Name", partition.id}),
                                 nlohmann::json::array({"Base", {{"type", "SInt64"}, {"value", *partition.base}}})})}});
    }
    const auto file = root.Root() / "registry.json";
    WriteFile(file, nlohmann::json{{"name", "Root"}, {"class", "IORegistryEntry"}, {"children", children}}.dump());
    root.registry->Load(file);
}

/// The messages of the log lines that contain `needle`.
inline std::vector<std::string> LogMessages(TestRoot& root, const std::string& needle) {
    std::vector<std::string> messages;
    for (const auto& line : FindLogLines(root.LogFile(), needle)) messages.push_back(line.message);
    return messages;
}

/// Whether some log line contains `needle`.
inline bool Logged(TestRoot& root, const std::string& needle) { return !FindLogLines(root.LogFile(), needle).empty(); }

}  // namespace Korvel::Testing

namespace Korvel::Testing {

/// The storage of one fixture Mac: an NVMe disk (disk0, three partitions in a GUID scheme, its APFS
/// container with one mounted data volume, FileVault on) and two Serial ATA disks diskutil does
/// not list.
inline void ServeFixtureMacDisks(TestRoot& root) {
    auto& tools = *root.commandRunner;
    tools.AnswerWithFixture("system_profiler -xml SPNVMeDataType SPSerialATADataType SPStorageDataType",
                            "tools/system_profiler/SPStorage-nvme-sata.xml");
    tools.AnswerWithFixture("diskutil list -plist disk0", "tools/diskutil/list-disk0.plist");
    tools.Answer("diskutil list -plist disk1", "");
    tools.Answer("diskutil list -plist disk2", "");
    tools.AnswerWithFixture(
        "diskutil info 6A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9 | grep \"APFS Physical Store:\" | awk -F: '{print $2}'",
        "tools/diskutil/physical-store-line.txt");
    tools.AnswerWithFixture("fdesetup status", "tools/fdesetup/status-on.txt");
    tools.AnswerWithFixture("diskutil apfs list -plist", "tools/diskutil/apfs-list.plist");
    tools.AnswerWithFixture("diskutil info -plist disk3s1", "tools/diskutil/info-disk3s1.plist");
    tools.AnswerWithFixture("diskutil info -plist disk3s5", "tools/diskutil/info-unmounted.plist");
    LoadPartitionMedia(
        root, {{"disk0s1", "", "", 0, 20480}, {"disk0s2", "", "", 0, 314593280}, {"disk0s3", "", "", 0, 494699388928}});
}

}  // namespace Korvel::Testing

#include "CORE/IdentificationSystem/Private/FirstInventory/NetworkAdaptersInventory.h"

#include "Base/Common/Platform/Platform.h"

namespace Korvel::Testing {

/// The WINS listing's command, as it is run (without a shell).
inline const std::string WINS_COMMAND = Korvel::CORE::NetworkAdaptersInventory::WINS_COMMAND;

/// The lease folder of the root.
inline std::filesystem::path LeaseFolder() {
    return Korvel::Common::Platform::SystemPath("/private/var/db/dhcpclient/leases/");
}

/// The network of one fixture Mac: en0 (Wi-Fi, DHCP with its lease file, primary, WINS servers,
/// vendor in the registry listing) and en1 (Ethernet, manual, vendor too far from its address).
inline void ServeFixtureMacNetwork(TestRoot& root) {
    root.networkConfiguration->Load(FixturePath("network/two_interfaces.json"));
    auto& tools = *root.commandRunner;
    tools.AnswerWithFixture("ipconfig getpacket en0", "tools/ipconfig/getpacket-en0.txt");
    tools.AnswerWithFixture("ipconfig getpacket en1", "tools/ipconfig/getpacket-en1-manual.txt");
    tools.AnswerWithFixture("ioreg -l", "tools/ioreg/ioreg-l-vendors.txt");
    tools.AnswerWithFixture(WINS_COMMAND, "tools/defaults/WINSServerAddressList.txt");
    const std::string lease = "en0-1,a4:b1:c2:d3:e4:f5";
    WriteFile(LeaseFolder() / lease, ReadFixture("tools/ipconfig/leases/" + lease));
}

}  // namespace Korvel::Testing
