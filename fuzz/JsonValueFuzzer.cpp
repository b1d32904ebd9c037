// JSON texts read by the small JSON value; whatever was read, the compact text written back must
// be strict UTF-8, since the server's reader refuses a whole document for one bad byte.
#include "Base/Common/DataAccess/JSON.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// Decodes every code point and checks it against the shortest form and the Unicode range.
bool IsStrictUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra = 0;
        std::uint32_t point = 0;
        if (lead >> 5 == 0x6) {
            extra = 1;
            point = lead & 0x1F;
        } else if (lead >> 4 == 0xE) {
            extra = 2;
            point = lead & 0x0F;
        } else if (lead >> 3 == 0x1E) {
            extra = 3;
            point = lead & 0x07;
        } else {
            return false;
        }
        if (i + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next >> 6 != 0x2) return false;
            point = point << 6 | (next & 0x3F);
        }
        static constexpr std::uint32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
        if (point < kShortest[extra] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const json::JSON value = json::JSON::Load(std::string(reinterpret_cast<const char*>(data), size));
        (void)value.dump();
        if (!IsStrictUtf8(value.strUgly())) std::abort();
    } catch (const std::invalid_argument&) {
    } catch (const std::out_of_range&) {
    }
    return 0;
}
