#pragma once

// The rules every first-inventory collector follows:
//  1. A collector is a class of Korvel::CORE named after what it collects, ending in "Inventory"
//     ("Alternative" in front for the variant that works without SMBIOS data). Its constructor takes
//     its access to the system: a weak SmBios reference, an owned ICommandLineWrapper, an owned
//     ISystemWrapper, or nothing; its one public operation GetInfo() returns the record or list.
//  2. One collector serves one harvest: created, GetInfo() called once, destroyed when the harvest
//     ends. A collector of a list keeps it in a member and returns a copy, so a second GetInfo()
//     on the same object appends the machine's items again.
//  3. A constructor that takes an owned wrapper passes it through RequireAccess, which refuses an
//     empty one with std::logic_error: SYSTEM_IS_NULL in the alternative memory, setup and processor
//     collectors and the operating-system collector, COMMAND_LINE_IS_NULL in the disk collector.
//  4. The disk and partition collectors run their tools through the wrapper's RunCommand; the
//     alternative memory, setup and processor collectors keep their wrapper but run their tools
//     through CommandRunner::ExecCommand, with the same result.
//  5. Messages go to the Logger; what a failure inside a collector does is the collector's own
//     decision (the harvester adds no handling).

#include <memory>
#include <stdexcept>

namespace Korvel::CORE {

/// Refusal text of the alternative collectors and the operating-system collector.
inline constexpr const char* SYSTEM_IS_NULL = "System cannot be nullptr";
/// Refusal text of the disk collector.
inline constexpr const char* COMMAND_LINE_IS_NULL = "command line is null";

/// Takes over a collector's access object; throws std::logic_error(`refusal`) when it is empty.
template <typename Access>
std::unique_ptr<Access> RequireAccess(std::unique_ptr<Access> access, const char* refusal) {
    if (!access) throw std::logic_error(refusal);
    return access;
}

}  // namespace Korvel::CORE
