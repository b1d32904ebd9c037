#pragma once

#include <cstdint>
#include <vector>

namespace Korvel::Common {

/// Random bytes from OpenSSL's generator.
class RandomGenerator {
public:
    /// `count` random bytes; an empty vector when the generator fails (never zero bytes).
    std::vector<unsigned char> operator()(std::uint8_t count) const;
};

}  // namespace Korvel::Common
