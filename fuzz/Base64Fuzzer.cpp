// Base64 texts from the server and from property lists.
#include "Base/Common/Security/Base64.h"
#include "Base/Common/Security/Base64Coder.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string decoded = Base64Decode(text);
    Korvel::Common::Base64Coder::DecodeBytes(text);
    Korvel::Common::Base64Coder::DecodeStringBytes(text);
    Korvel::Common::Base64Coder::DecodeInteger(text);
    // What was encoded must decode to the same bytes.
    if (Base64Decode(Base64Encode(text)) != text) __builtin_trap();
    (void)decoded;
    return 0;
}
