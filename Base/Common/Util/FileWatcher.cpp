#include "Base/Common/Util/FileWatcher.h"

#include "Base/Common/Util/Logger.h"

namespace Korvel::Common {

FileWatcher::FileWatcher(const std::filesystem::path& file, std::function<void()> onChange)
    : _onChange(std::move(onChange)), _path(file), _pathStored(true) {}

FileWatcher::~FileWatcher() { KLOG_INF("!"); }

bool FileWatcher::Run(const std::chrono::milliseconds&) { return false; }

}  // namespace Korvel::Common
