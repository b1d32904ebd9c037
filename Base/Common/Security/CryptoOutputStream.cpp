#include "Base/Common/Security/CryptoOutputStream.h"

#include <algorithm>

namespace Korvel::Common {

CryptoOutputStream::CryptoOutputStream(wxOutputStream& destination, std::shared_ptr<SymmetricAlgorithm> cipher,
                                       SymmetricAlgorithm::Mode mode)
    : CryptoStreamBase(std::move(cipher)), wxFilterOutputStream(destination) {
    Start(mode);
}

CryptoOutputStream::CryptoOutputStream(wxOutputStream* destination, std::shared_ptr<SymmetricAlgorithm> cipher,
                                       SymmetricAlgorithm::Mode mode)
    : CryptoStreamBase(std::move(cipher)), wxFilterOutputStream(destination) {
    Start(mode);
}

CryptoOutputStream::~CryptoOutputStream() = default;

void CryptoOutputStream::Start(SymmetricAlgorithm::Mode mode) {
    // A chunk plus the block the cipher may release with it always fits the work buffer.
    _chunkSize = _bufferSize - static_cast<std::size_t>(_cipher->BlockSize());
    if (!_cipher->Initialize(mode, false)) m_lasterror = wxSTREAM_WRITE_ERROR;
}

bool CryptoOutputStream::WriteOut(int produced) {
    if (produced <= 0) return true;
    m_parent_o_stream->Write(_buffer.get(), static_cast<size_t>(produced));
    if (m_parent_o_stream->LastWrite() != static_cast<size_t>(produced)) {
        m_lasterror = wxSTREAM_WRITE_ERROR;
        return false;
    }
    return true;
}

size_t CryptoOutputStream::OnSysWrite(const void* buffer, size_t size) {
    const auto* in = static_cast<const unsigned char*>(buffer);
    std::size_t consumed = 0;
    while (consumed < size && m_lasterror == wxSTREAM_NO_ERROR) {
        const std::size_t chunk = std::min(size - consumed, _chunkSize);
        int produced = 0;
        if (!_cipher->Process(in + consumed, static_cast<int>(chunk), _buffer.get(), produced)) {
            m_lasterror = wxSTREAM_WRITE_ERROR;
            break;
        }
        if (!WriteOut(produced)) break;
        consumed += chunk;
    }
    return consumed;
}

bool CryptoOutputStream::Close() {
    if (_closed) return m_lasterror == wxSTREAM_NO_ERROR;
    _closed = true;
    if (m_lasterror == wxSTREAM_NO_ERROR) {
        int produced = 0;
        if (!_cipher->Finalize(_buffer.get(), produced))
            m_lasterror = wxSTREAM_WRITE_ERROR;
        else
            WriteOut(produced);
    }
    const bool closed = wxFilterOutputStream::Close();
    return closed && m_lasterror == wxSTREAM_NO_ERROR;
}

}  // namespace Korvel::Common
