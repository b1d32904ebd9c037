#pragma once

#include <map>
#include <string>

namespace Korvel::Common {

/// Second byte of a two-byte UTF-8 letter (after 0xC3) to its plain ASCII letter.
inline const std::map<unsigned char, unsigned char> LETTER_MAP_UTF8 = {
    {0xA1, 'a'}, {0x81, 'A'}, {0xA9, 'e'}, {0x89, 'E'}, {0xAD, 'i'}, {0x8D, 'I'}, {0xB3, 'o'},
    {0x93, 'O'}, {0xBA, 'u'}, {0x9A, 'U'}, {0xBC, 'u'}, {0x9C, 'U'}, {0xB1, 'n'}, {0x91, 'N'}};

/// Code page 437 letter byte to its plain ASCII letter.
inline const std::map<unsigned char, unsigned char> LETTER_MAP_ASCII = {
    {0xA0, 'a'}, {0x82, 'e'}, {0x90, 'E'}, {0xA1, 'i'}, {0xA2, 'o'},
    {0xA3, 'u'}, {0x81, 'u'}, {0x9A, 'U'}, {0xA4, 'n'}, {0xA5, 'N'}};

/// Folds accented letters to ASCII and replaces other non-ASCII bytes and the apostrophe by "_".
class CharacterConverter {
public:
    /// The text with accented letters folded and every other special byte replaced.
    static std::string ChangeSpecialCharacter(std::string const& text);
    /// The ASCII letter of a UTF-8 pair by its second byte, or "_".
    static unsigned char ChangeSpecialCharacterUTF8(unsigned char lead, unsigned char second);
    /// The ASCII letter of a code page 437 byte, or `fallback`.
    static unsigned char ChangeSpecialCharacterASCII(unsigned char byte, unsigned char fallback);
};

}  // namespace Korvel::Common
