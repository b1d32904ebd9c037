#pragma once

#include "Base/Common/Platform/IMessageQueueObjects.h"

#include <filesystem>

namespace Korvel::Common::Platform::Host {

/// The queue library keeps each queue as a POSIX shared-memory object; on Linux that is the file
/// "/dev/shm/<name>" (a macOS build keeps them in "/tmp/boost_interprocess").
class HostMessageQueueObjects : public IMessageQueueObjects {
public:
    bool Exists(const std::string& queueName) const override;
    std::optional<MessageQueueOwner> Owner(const std::string& queueName) const override;
    bool HandTo(const std::string& queueName, std::uint32_t uid) override;

private:
    static std::filesystem::path ObjectPath(const std::string& queueName);
};

}  // namespace Korvel::Common::Platform::Host
