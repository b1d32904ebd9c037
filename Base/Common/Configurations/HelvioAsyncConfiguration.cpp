#include <utility>

#include "Base/Common/Configurations/HelvioAsyncConfiguration.h"

#include "Base/Common/Configurations/HelvioChannelCertificate.h"
#include "Base/Common/Configurations/HelvioChannelKey.h"
#include "Base/Common/Entities/Configuration/AgentConfigurationInfo.h"
#include "Base/Common/IO/HTTP/HttpClient.h"
#include "Base/Common/IO/HTTP/HttpSerializer.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

#include <stdexcept>

namespace Korvel::Common::Configurations {

namespace {

constexpr const char* CHANNEL_HOST = "127.0.0.1";
constexpr const char* CHANNEL_PATH = "/configuration";

}  // namespace

template <typename Message, typename Response>
struct HelvioAsyncConfiguration<Message, Response>::Client {
    explicit Client(std::uint16_t port)
        : trusted(HelvioChannelCertificate::Files(port).certificate),
          connection(CHANNEL_HOST, port, IO::HTTP::HttpClient<true>::DEFAULT_CALL_LIMIT, trusted.string()) {}

    /// One exchange; throws when it fails or when there is no usable channel key or certificate.
    void Send(const Message& message) {
        if (!HelvioChannelCertificate::IsTrustworthy(trusted))
            throw std::runtime_error("no usable configuration channel certificate " + trusted.string());
        auto key = HelvioChannelKey::Load();
        if (!key) throw std::runtime_error("no usable configuration channel key");
        namespace http = boost::beast::http;
        IO::HTTP::HttpClient<true>::Request request{http::verb::post, CHANNEL_PATH, 11};
        request.set(http::field::authorization, *key);
        request.set(http::field::content_type, "application/json");
        request.body() = IO::HTTP::HttpSerializer::SerializeContent(static_cast<boost::property_tree::ptree>(message),
                                                                    IO::HTTP::BodyContentType::JSON);
        const auto response = connection.SendRequest(request);
        if (response.result_int() != 200)
            KLOG_ERR(boost::format("Configuration message refused with status %1%: %2%") % response.result_int() %
                     response.body());
    }

    const std::filesystem::path trusted;
    IO::HTTP::HttpClient<true> connection;
};

template <typename Message, typename Response>
HelvioAsyncConfiguration<Message, Response>::HelvioAsyncConfiguration() : HelvioAsyncConfiguration(Timing()) {}

template <typename Message, typename Response>
HelvioAsyncConfiguration<Message, Response>::HelvioAsyncConfiguration(Timing timing) : _timing(timing) {
    _service.Start();
}

template <typename Message, typename Response>
HelvioAsyncConfiguration<Message, Response>::~HelvioAsyncConfiguration() {
    _service.Stop();
}

template <typename Message, typename Response>
void HelvioAsyncConfiguration<Message, Response>::SendMessageAsync(Message message) {
    {
        std::lock_guard lock(_queueMutex);
        message.id = ++_counter;
        _queue.push_back({std::move(message), Platform::Clock().Now() + _timing.deadline});
    }
    _service.Post([this] { SendQueuedMessages(); });
}

template <typename Message, typename Response>
void HelvioAsyncConfiguration<Message, Response>::StartClient(std::uint16_t port) {
    auto client = std::make_shared<Client>(port);
    {
        std::lock_guard lock(_queueMutex);
        _client = std::move(client);
    }
    KLOG_INF(boost::format("HELVIO Configuration Client using port %1%") % port);
}

template <typename Message, typename Response>
std::size_t HelvioAsyncConfiguration<Message, Response>::Pending() const {
    std::lock_guard lock(_queueMutex);
    return _queue.size();
}

template <typename Message, typename Response>
bool HelvioAsyncConfiguration<Message, Response>::HasClient() const {
    std::lock_guard lock(_queueMutex);
    return _client != nullptr;
}

// The front entry is copied under the lock and sent without it, so SendMessageAsync and StartClient
// never wait for a network call; only this worker removes entries, so the front is still the one sent.
template <typename Message, typename Response>
void HelvioAsyncConfiguration<Message, Response>::SendQueuedMessages() {
    std::shared_ptr<Client> client;
    {
        std::lock_guard lock(_queueMutex);
        client = _client;
    }
    if (!client) {
        KLOG_ERR("Client is nullptr");
    } else {
        for (;;) {
            HelvioConfMessageWait<Message> entry;
            {
                std::lock_guard lock(_queueMutex);
                if (_queue.empty()) break;
                entry = _queue.front();
            }
            try {
                client->Send(entry.message);
                std::lock_guard lock(_queueMutex);
                _queue.pop_front();
            } catch (const std::exception& error) {
                if (Platform::Clock().Now() >= entry.deadline) {
                    {
                        std::lock_guard lock(_queueMutex);
                        _queue.pop_front();
                    }
                    KLOG_ERR(boost::format("it was impossible to send message: %1%") %
                             AgentConfigurationInfo::MaskForLog(entry.message.ToString()));
                } else {
                    KLOG_WRN(boost::format("Error sending message: %1%. Message will be enqueued") %
                             AgentConfigurationInfo::MaskForLog(error.what()));
                }
                break;
            }
        }
    }
    bool waiting = false;
    {
        std::lock_guard lock(_queueMutex);
        waiting = !_queue.empty();
    }
    if (waiting) _service.Schedule([this] { SendQueuedMessages(); }, _timing.retry);
}

template class HelvioAsyncConfiguration<ConfigurationMessage, ConfigurationResponse>;
template class HelvioAsyncConfiguration<ConfigurationResponse, ConfigurationMessage>;

}  // namespace Korvel::Common::Configurations
