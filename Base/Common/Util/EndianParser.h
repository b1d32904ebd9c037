#pragma once

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace Korvel::Common {

/// The machine's byte order and byte swaps between orders.
class EndianParser {
public:
    /// Byte orders.
    enum EndianType { Little = 0, Big = 1 };

    /// True when the most significant byte of a number comes first in memory.
    static bool CheckBigEndian();
    /// The machine's byte order, found once per process.
    static EndianType GetSystemEndian();
    /// `value` as stored in the `target` byte order: unchanged when that is the machine's order.
    template <typename T>
    static T SwapEndian(T value, EndianType target) {
        static_assert(std::is_trivially_copyable_v<T>, "SwapEndian needs a plain value");
        if (target == GetSystemEndian()) return value;
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        std::reverse(bytes, bytes + sizeof(T));
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }
};

}  // namespace Korvel::Common
