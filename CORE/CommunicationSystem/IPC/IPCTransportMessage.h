#pragma once

#include "Base/Common/Entities/IPCMessage.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>

namespace Korvel::CORE {

/// One IPCMessage as it travels over a session queue: a raw memory image in the machine's byte
/// order, texts zero-terminated inside their fields, the rest of each field zero.
struct IPCTransportMessage {
    /// Longest parameter name and value that travel (their zero byte takes the field's last byte).
    static constexpr std::size_t MAX_NAME_LENGTH = 63;
    static constexpr std::size_t MAX_VALUE_LENGTH = 65279;

    std::int32_t productCode = 0;
    std::int32_t actionCode = 0;
    char paramName[MAX_NAME_LENGTH + 1] = {};
    char paramValue[MAX_VALUE_LENGTH + 1] = {};
    /// The user process the record is addressed to (service to user) or that sent it.
    std::uint64_t processId = 0;

    /// The record of a message (process id 0); empty when a text does not fit its field.
    static std::optional<IPCTransportMessage> FromMessage(const Common::IPCMessage& message);
    /// A received image; empty when its size is not the record's.
    static std::optional<IPCTransportMessage> FromBytes(std::span<const std::byte> bytes);
    /// The message of a received record; each text ends at its first zero byte or its field's end.
    Common::IPCMessage ToMessage() const;
};

static_assert(std::is_trivially_copyable_v<IPCTransportMessage>);
static_assert(sizeof(IPCTransportMessage) == 65360);
static_assert(offsetof(IPCTransportMessage, productCode) == 0);
static_assert(offsetof(IPCTransportMessage, actionCode) == 4);
static_assert(offsetof(IPCTransportMessage, paramName) == 8);
static_assert(offsetof(IPCTransportMessage, paramValue) == 72);
static_assert(offsetof(IPCTransportMessage, processId) == 65352);

}  // namespace Korvel::CORE
