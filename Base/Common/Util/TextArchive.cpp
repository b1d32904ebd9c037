#include "Base/Common/Util/TextArchive.h"

#include <boost/archive/impl/archive_serializer_map.ipp>
#include <boost/archive/impl/basic_text_iarchive.ipp>
#include <boost/archive/impl/text_iarchive_impl.ipp>

namespace Korvel::Common {

BoundedTextIArchive::BoundedTextIArchive(std::istream& stream, std::size_t textLimit)
    : boost::archive::text_iarchive_impl<BoundedTextIArchive>(stream, boost::archive::no_header),
      _textLimit(textLimit) {
    init();
}

BoundedTextIArchive::~BoundedTextIArchive() = default;

void BoundedTextIArchive::load(std::string& text) {
    using boost::archive::archive_exception;
    std::size_t size = 0;
    *this->This() >> size;
    if (size > _textLimit)
        throw archive_exception(archive_exception::input_stream_error, "text length beyond the archive");
    is.get();  // the blank between the length and the characters
    text.assign(size, '\0');
    if (size == 0) return;
    is.read(text.data(), static_cast<std::streamsize>(size));
    if (static_cast<std::size_t>(is.gcount()) != size)
        throw archive_exception(archive_exception::input_stream_error, "text cut short");
}

}  // namespace Korvel::Common

namespace boost::archive {
template class detail::archive_serializer_map<Korvel::Common::BoundedTextIArchive>;
template class basic_text_iarchive<Korvel::Common::BoundedTextIArchive>;
template class text_iarchive_impl<Korvel::Common::BoundedTextIArchive>;
}  // namespace boost::archive
