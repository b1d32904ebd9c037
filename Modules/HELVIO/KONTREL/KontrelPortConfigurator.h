#pragma once

#include <atomic>
#include <optional>

namespace Korvel::Helvio {

/// The port of the workstation agent's local API. On this system the port is never changed.
class KontrelPortConfigurator {
public:
    static constexpr int DEFAULT_PORT = 5050;

    /// `port`: the local API's port (DEFAULT_PORT unless a test names another).
    explicit KontrelPortConfigurator(int port = DEFAULT_PORT) : _currentPort(port) {}
    int GetCurrentPort() const { return _currentPort; }
    /// Nothing on this system: the port stays.
    void Configure(std::optional<int> /*port*/) {}

private:
    std::atomic<int> _currentPort;
};

}  // namespace Korvel::Helvio
