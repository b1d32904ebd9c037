#pragma once

#include "CORE/IdentificationSystem/IdentificationSystem.h"
#include "CORE/IdentificationSystem/Private/SerialLoaderMac.h"
#include "Tests/CoreDataAccess/CoreDataBaseFactory.h"
#include "Tests/Support/AppleSmBiosService.h"

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace Korvel::Testing {

/// A table whose chassis, system, baseboard and processor serials are C1, S1, B1 and P1.
inline SmbiosBuilder SerialsTable() {
    SmbiosBuilder builder;
    auto formatted = [](std::size_t size, std::size_t offset) {
        SmbiosBuilder::Bytes bytes(size, 0);
        bytes[offset - 4] = 1;
        return bytes;
    };
    builder.Add(3, 3, formatted(0x0B, 0x07), {"C1"}).Add(1, 1, formatted(0x17, 0x07), {"S1"});
    builder.Add(2, 2, formatted(0x0B, 0x07), {"B1"}).Add(4, 4, formatted(0x24, 0x20), {"P1"});
    return builder;
}
/// The hash of SerialsTable().
inline constexpr const char* SERIALS_TABLE_HASH = "5d6ee17d3edc8ddb5781bb36d759b4e8";

/// Answers the tools of the serial sources with nothing (a computer without them).
inline void AnswerNoSerialTools(TestRoot& root) {
    using Korvel::CORE::SerialLoaderMac;
    for (const char* command :
         {SerialLoaderMac::SERIAL_COMMAND, SerialLoaderMac::CHIP_COMMAND, SerialLoaderMac::DEVICE_TREE_COMMAND})
        root.commandRunner->Answer(command, "");
}

/// Answers the tools of the command-line memory, setup and processor collectors with nothing (a
/// computer without them, as this build machine).
inline void AnswerNoHardwareTools(TestRoot& root) {
    for (const char* command :
         {"system_profiler -xml SPHardwareDataType",
          R"(system_profiler SPSoftwareDataType | grep -E "System\sVersion")", "system_profiler -xml SPUSBDataType",
          "system_profiler -xml SPThunderboltDataType", "system_profiler -xml SPEthernetDataType",
          "ioreg -a  -l -p IODeviceTree -c IORegistryEntry", "ioreg -a -c IOKitRegistryCompatibility", "uname -p"})
        root.commandRunner->Answer(command, "");
    AnswerNoSerialTools(root);
}

/// The changes an identification system raised, with the thread that raised each.
class ChangeRecorder {
public:
    Korvel::CORE::IdentificationSystem::ChangeCallback Callback() {
        return [this](Korvel::CORE::IdentificationSystem::ChangeType change) {
            std::lock_guard lock(_mutex);
            _changes.emplace_back(static_cast<int>(change), std::this_thread::get_id());
        };
    }
    std::vector<int> Changes() const {
        std::lock_guard lock(_mutex);
        std::vector<int> numbers;
        for (const auto& entry : _changes) numbers.push_back(entry.first);
        return numbers;
    }
    std::vector<std::thread::id> Threads() const {
        std::lock_guard lock(_mutex);
        std::vector<std::thread::id> threads;
        for (const auto& entry : _changes) threads.push_back(entry.second);
        return threads;
    }

private:
    mutable std::mutex _mutex;
    std::vector<std::pair<int, std::thread::id>> _changes;
};

}  // namespace Korvel::Testing
