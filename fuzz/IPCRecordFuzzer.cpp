// The two IPC records as they arrive from a queue that any local account may write: images of
// any length through both readers.
#include "CORE/CommunicationSystem/IPC/IPCRegisterMessage.h"
#include "CORE/CommunicationSystem/IPC/IPCTransportMessage.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Korvel::CORE::IPCRegisterMessage;
    using Korvel::CORE::IPCTransportMessage;
    const std::span<const std::byte> image(reinterpret_cast<const std::byte*>(data), size);

    const auto transport = IPCTransportMessage::FromBytes(image);
    if (transport.has_value() != (size == sizeof(IPCTransportMessage))) __builtin_trap();
    if (transport) {
        const auto message = transport->ToMessage();
        if (message.paramName.size() > sizeof(transport->paramName)) __builtin_trap();
        if (message.paramValue.size() > sizeof(transport->paramValue)) __builtin_trap();
        // What was read travels again unless it filled its whole field.
        const auto again = IPCTransportMessage::FromMessage(message);
        const bool fits = message.paramName.size() < sizeof(transport->paramName) &&
                          message.paramValue.size() < sizeof(transport->paramValue);
        if (again.has_value() != fits) __builtin_trap();
        if (again && again->ToMessage() != message) __builtin_trap();
    }

    const auto registration = IPCRegisterMessage::FromBytes(image);
    if (registration.has_value() != (size == sizeof(IPCRegisterMessage))) __builtin_trap();
    if (registration) {
        if (registration->UserName().size() > sizeof(registration->userName)) __builtin_trap();
        if (registration->ProcessPath().size() > sizeof(registration->processPath)) __builtin_trap();
    }
    return 0;
}
