#include "Base/Common/Util/CharacterConverter.h"

namespace Korvel::Common {

std::string CharacterConverter::ChangeSpecialCharacter(std::string const& text) {
    std::string result = text;
    std::size_t write = 0;
    for (std::size_t read = 0; read < text.size(); ++read) {
        const auto byte = static_cast<unsigned char>(text[read]);
        unsigned char out;
        if (byte == '\'') {
            out = '_';
        } else if (byte < 0x80) {
            out = byte;
        } else if ((byte == 0xC2 || byte == 0xC3) && read + 1 < text.size() &&
                   static_cast<unsigned char>(text[read + 1]) >= 0x80) {
            out = ChangeSpecialCharacterUTF8(byte, static_cast<unsigned char>(text[read + 1]));
            ++read;
        } else {
            // A lead byte without its second byte falls through here and becomes "_".
            out = ChangeSpecialCharacterASCII(byte, '_');
        }
        result[write++] = static_cast<char>(out);
    }
    if (write < result.size()) result.resize(write);
    return result;
}

unsigned char CharacterConverter::ChangeSpecialCharacterUTF8(unsigned char, unsigned char second) {
    const auto found = LETTER_MAP_UTF8.find(second);
    return found == LETTER_MAP_UTF8.end() ? '_' : found->second;
}

unsigned char CharacterConverter::ChangeSpecialCharacterASCII(unsigned char byte, unsigned char fallback) {
    const auto found = LETTER_MAP_ASCII.find(byte);
    return found == LETTER_MAP_ASCII.end() ? fallback : found->second;
}

}  // namespace Korvel::Common
