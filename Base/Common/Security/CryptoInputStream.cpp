#include "Base/Common/Security/CryptoInputStream.h"

#include <algorithm>
#include <cstring>

namespace Korvel::Common {

CryptoInputStream::CryptoInputStream(wxInputStream& source, std::shared_ptr<SymmetricAlgorithm> cipher,
                                     SymmetricAlgorithm::Mode mode)
    : CryptoStreamBase(std::move(cipher)),
      wxFilterInputStream(source),
      _sourceSize(_bufferSize - _cipher->BlockSize()) {
    Start(mode);
}

CryptoInputStream::CryptoInputStream(wxInputStream* source, std::shared_ptr<SymmetricAlgorithm> cipher,
                                     SymmetricAlgorithm::Mode mode)
    : CryptoStreamBase(std::move(cipher)),
      wxFilterInputStream(source),
      _sourceSize(_bufferSize - _cipher->BlockSize()) {
    Start(mode);
}

void CryptoInputStream::Start(SymmetricAlgorithm::Mode mode) {
    _source.reset(new unsigned char[_sourceSize]);
    if (!_cipher->Initialize(mode, false)) m_lasterror = wxSTREAM_READ_ERROR;
}

void CryptoInputStream::Refill() {
    m_parent_i_stream->Read(_source.get(), _sourceSize);
    const std::size_t got = m_parent_i_stream->LastRead();
    int produced = 0;
    if (got > 0) {
        if (!_cipher->Process(_source.get(), static_cast<int>(got), _buffer.get(), produced))
            m_lasterror = wxSTREAM_READ_ERROR;
    } else if (m_parent_i_stream->GetLastError() != wxSTREAM_NO_ERROR &&
               m_parent_i_stream->GetLastError() != wxSTREAM_EOF) {
        m_lasterror = wxSTREAM_READ_ERROR;  // the source failed: never finish as if it ended
    } else if (_finished == 0) {
        _finished = 1;
        if (!_cipher->Finalize(_buffer.get(), produced)) m_lasterror = wxSTREAM_READ_ERROR;
    } else {
        m_lasterror = wxSTREAM_EOF;
    }
    _valid = produced > 0 ? static_cast<std::size_t>(produced) : 0;
    _position = 0;
}

size_t CryptoInputStream::OnSysRead(void* buffer, size_t size) {
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t delivered = 0;
    while (delivered < size && m_lasterror == wxSTREAM_NO_ERROR) {
        if (_position == _valid) Refill();
        if (m_lasterror != wxSTREAM_NO_ERROR) break;
        const std::size_t count = std::min(size - delivered, _valid - _position);
        std::memcpy(out + delivered, _buffer.get() + _position, count);
        _position += count;
        delivered += count;
    }
    return delivered;
}

}  // namespace Korvel::Common
