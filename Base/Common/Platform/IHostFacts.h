#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Common::Platform {

/// Size of a file system, in bytes.
struct DiskSpace {
    /// Bytes unprivileged users may still use.
    std::uint64_t available = 0;
    std::uint64_t total = 0;
};

/// The running kernel's system name and release (uname).
struct KernelIdentity {
    std::string systemName;
    std::string release;
};

/// Facts about the running program and its machine.
class IHostFacts {
public:
    virtual ~IHostFacts() = default;
    /// Full path of the running executable; empty optional when it cannot be read.
    virtual std::optional<std::filesystem::path> ExecutablePath() const = 0;
    /// The operating system's number of the calling thread.
    virtual std::uint32_t CurrentThreadNumber() const = 0;
    /// The machine's node name (uname); empty when it cannot be read.
    virtual std::string NodeName() const = 0;
    /// Number of hardware threads; 0 when unknown.
    virtual unsigned HardwareThreads() const = 0;
    /// Bytes available to the process on the file system holding the path; empty when unknown.
    virtual std::optional<std::uint64_t> FreeSpace(const std::filesystem::path& path) const = 0;
    /// Available and total bytes of the file system holding the path (statfs); empty on failure.
    virtual std::optional<DiskSpace> DiskSpaceOf(const std::filesystem::path& path) const = 0;
    /// The running kernel's name and release; empty when uname fails.
    virtual std::optional<KernelIdentity> Kernel() const = 0;
    /// The user's preferred languages as codes (en-US), most preferred first; may be empty.
    virtual std::vector<std::string> PreferredLanguages() const = 0;
    /// When the file was created (its birth time); empty when it does not exist or the system
    /// does not record it.
    virtual std::optional<std::chrono::system_clock::time_point> CreationTime(
        const std::filesystem::path& path) const = 0;
};

}  // namespace Korvel::Common::Platform
