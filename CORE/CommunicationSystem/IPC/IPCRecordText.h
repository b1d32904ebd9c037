#pragma once

#include <cstddef>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace Korvel::CORE::IPCRecordText {

/// Copies a text to the start of a zeroed field; false (the field left all zero) when the text and
/// its terminating zero byte do not fit.
template <std::size_t N>
bool Store(char (&field)[N], std::string_view text) {
    std::memset(field, 0, N);
    if (text.size() >= N) return false;
    std::memcpy(field, text.data(), text.size());
    return true;
}

/// The text of a field up to its first zero byte, never past the field's end.
template <std::size_t N>
std::string Load(const char (&field)[N]) {
    const void* zero = std::memchr(field, 0, N);
    const std::size_t length = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - field) : N;
    return std::string(field, length);
}

/// Copies a received byte image into a record; false when its size is not the record's.
template <typename Record>
bool FromBytes(Record& record, std::span<const std::byte> bytes) {
    if (bytes.size() != sizeof(Record)) return false;
    std::memcpy(static_cast<void*>(&record), bytes.data(), sizeof(Record));
    return true;
}

}  // namespace Korvel::CORE::IPCRecordText
