#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>

namespace Korvel::CORE {

/// One registration of a user process as it travels over the registration queue: a raw memory
/// image in the machine's byte order, texts zero-terminated inside their fields.
struct IPCRegisterMessage {
    static constexpr std::size_t MAX_USER_NAME_LENGTH = 63;
    static constexpr std::size_t MAX_PATH_LENGTH = 65279;

    /// Names the session's two queues.
    std::uint64_t sessionId = 0;
    char userName[MAX_USER_NAME_LENGTH + 1] = {};
    /// The registering user process.
    std::uint64_t processId = 0;
    char processPath[MAX_PATH_LENGTH + 1] = {};
    std::uint64_t userId = 0;

    /// Stores the user name; false (the field left empty) when it does not fit.
    bool SetUserName(const std::string& name);
    /// Stores the process path; false (the field left empty) when it does not fit.
    bool SetProcessPath(const std::string& path);
    /// The user name up to its first zero byte, never past the field's end.
    std::string UserName() const;
    /// The process path up to its first zero byte, never past the field's end.
    std::string ProcessPath() const;
    /// A received image; empty when its size is not the record's.
    static std::optional<IPCRegisterMessage> FromBytes(std::span<const std::byte> bytes);
};

static_assert(std::is_trivially_copyable_v<IPCRegisterMessage>);
static_assert(sizeof(IPCRegisterMessage) == 65368);
static_assert(offsetof(IPCRegisterMessage, sessionId) == 0);
static_assert(offsetof(IPCRegisterMessage, userName) == 8);
static_assert(offsetof(IPCRegisterMessage, processId) == 72);
static_assert(offsetof(IPCRegisterMessage, processPath) == 80);
static_assert(offsetof(IPCRegisterMessage, userId) == 65360);

}  // namespace Korvel::CORE
