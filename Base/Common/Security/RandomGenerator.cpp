#include "Base/Common/Security/RandomGenerator.h"

#include "Base/Common/Util/Logger.h"

#include <openssl/rand.h>

namespace Korvel::Common {

std::vector<unsigned char> RandomGenerator::operator()(std::uint8_t count) const {
    std::vector<unsigned char> bytes(count);
    if (count > 0 && RAND_bytes(bytes.data(), count) != 1) {
        KLOG_DBG("Failed to generate random bytes");
        return {};
    }
    KLOG_DBG("Random bytes generated successfully");
    return bytes;
}

}  // namespace Korvel::Common
