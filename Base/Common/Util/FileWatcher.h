#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

namespace Korvel::Common {

/// Watches a file for changes; nothing is watched on this platform.
class FileWatcher {
public:
    /// Stores the path and the callback.
    FileWatcher(const std::filesystem::path& file, std::function<void()> onChange);
    /// Writes "!" at level 4.
    ~FileWatcher();
    /// False at once.
    bool Run(const std::chrono::milliseconds& timeout);

private:
    std::function<void()> _onChange;
    std::filesystem::path _path;
    bool _pathStored = false;
};

}  // namespace Korvel::Common
