#pragma once

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/string.hpp>

#include <cstddef>
#include <sstream>
#include <stdexcept>
#include <string>

namespace Korvel::Common {

/// Longest archive text Deserialize reads: the value field of one IPC record.
inline constexpr std::size_t TEXT_ARCHIVE_MAX_LENGTH = 65279;

/// Boost's text input archive with one difference: a text whose declared length is beyond a bound
/// (the length of the whole archive text) is an archive error instead of an allocation of that
/// size, and a text cut short is an error too. Archives of other peers read the same.
class BoundedTextIArchive : public boost::archive::text_iarchive_impl<BoundedTextIArchive> {
public:
    /// Reads the archive header; throws boost::archive::archive_exception when it is not one.
    BoundedTextIArchive(std::istream& stream, std::size_t textLimit);
    ~BoundedTextIArchive() override;

protected:
    friend class boost::archive::detail::interface_iarchive<BoundedTextIArchive>;
    friend class boost::archive::basic_text_iarchive<BoundedTextIArchive>;
    friend class boost::archive::load_access;
    using boost::archive::text_iarchive_impl<BoundedTextIArchive>::load;
    void load(std::string& text);

private:
    std::size_t _textLimit;
};

/// The record's Boost text archive, header included.
template <typename T>
std::string Serialize(const T& value) {
    std::ostringstream stream;
    {
        boost::archive::text_oarchive archive(stream);
        archive << value;
    }
    return stream.str();
}

/// Reads a record from a Boost text archive in the stream; throws boost::archive::archive_exception
/// when the text is not such an archive or is cut short.
template <typename T>
T Deserialize(std::stringstream& stream) {
    const std::size_t limit = stream.str().size();
    BoundedTextIArchive archive(stream, limit);
    T value;
    archive >> value;
    return value;
}

/// Reads a record from a Boost text archive; a text longer than TEXT_ARCHIVE_MAX_LENGTH is refused
/// unread (std::length_error), other faults throw as above.
template <typename T>
T Deserialize(const std::string& text) {
    if (text.size() > TEXT_ARCHIVE_MAX_LENGTH) throw std::length_error("archive text longer than an IPC value");
    std::stringstream stream(text);
    return Deserialize<T>(stream);
}

}  // namespace Korvel::Common
