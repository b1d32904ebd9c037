#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Korvel::Common::Platform {

/// Owner and permission bits of a named message queue's backing object.
struct MessageQueueOwner {
    std::uint32_t uid = 0;
    /// Permission bits only (07777).
    std::uint32_t mode = 0;
};

/// The system objects behind the named message queues of the local machine (the shared-memory
/// objects that the queue library creates). They live outside any test root; tests keep apart by
/// the queue name prefix.
class IMessageQueueObjects {
public:
    virtual ~IMessageQueueObjects() = default;
    /// Whether a queue of that name exists; an error while asking counts as absent.
    virtual bool Exists(const std::string& queueName) const = 0;
    /// Owner and mode of the queue's object; empty when it does not exist or cannot be read.
    virtual std::optional<MessageQueueOwner> Owner(const std::string& queueName) const = 0;
    /// Gives the queue's object to `uid` with mode 0600 (owner read and write only); false when the
    /// object is missing, is not a regular file or cannot be changed.
    virtual bool HandTo(const std::string& queueName, std::uint32_t uid) = 0;
};

}  // namespace Korvel::Common::Platform
