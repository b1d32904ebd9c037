#pragma once

#include "Base/Common/Configurations/ConfigurationMessage.h"
#include "Base/Common/IO/IOService.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

namespace Korvel::Common::Configurations {

/// The sending side of the loopback configuration channel: numbers each message, queues it, and a
/// worker of its own posts the queue to "/configuration" on 127.0.0.1 over HTTPS, retrying each
/// message until its deadline. The channel server's own certificate file for the port (see
/// HelvioChannelCertificate) is the only trust anchor, read again at every send.
template <typename Message, typename Response>
class HelvioAsyncConfiguration {
public:
    struct Timing {
        /// Pause between two tries while messages wait.
        std::chrono::milliseconds retry{1000};
        /// Life of a queued message.
        std::chrono::milliseconds deadline = HelvioConfMessageWait<Message>::MAX_WAIT_TIME;
    };

    HelvioAsyncConfiguration();
    explicit HelvioAsyncConfiguration(Timing timing);
    virtual ~HelvioAsyncConfiguration();
    HelvioAsyncConfiguration(const HelvioAsyncConfiguration&) = delete;
    HelvioAsyncConfiguration& operator=(const HelvioAsyncConfiguration&) = delete;

    /// Gives the message the next id (1 first), queues it and wakes the worker; returns at once.
    void SendMessageAsync(Message message);
    /// Sends to 127.0.0.1:port from now on, replacing an earlier destination.
    void StartClient(std::uint16_t port);
    /// Number of messages waiting (neither delivered nor dropped yet).
    std::size_t Pending() const;

protected:
    bool HasClient() const;

private:
    struct Client;
    void SendQueuedMessages();

    const Timing _timing;
    mutable std::mutex _queueMutex;
    std::shared_ptr<Client> _client;
    std::uint64_t _counter = 0;
    std::deque<HelvioConfMessageWait<Message>> _queue;
    IO::IOService _service;
};

extern template class HelvioAsyncConfiguration<ConfigurationMessage, ConfigurationResponse>;
extern template class HelvioAsyncConfiguration<ConfigurationResponse, ConfigurationMessage>;

}  // namespace Korvel::Common::Configurations
