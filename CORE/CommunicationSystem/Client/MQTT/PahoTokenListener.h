#pragma once

#include <mqtt/iaction_listener.h>
#include <mqtt/token.h>

#include <functional>

namespace Korvel::CORE {

/// A Paho completion listener that hands the finished token to a function; it must outlive the
/// operation it listens to (the push channels keep it beside their client).
class PahoTokenListener : public mqtt::iaction_listener {
public:
    std::function<void(const mqtt::token&)> success;
    std::function<void(const mqtt::token&)> failure;

private:
    void on_success(const mqtt::token& token) override {
        if (success) success(token);
    }
    void on_failure(const mqtt::token& token) override {
        if (failure) failure(token);
    }
};

}  // namespace Korvel::CORE
