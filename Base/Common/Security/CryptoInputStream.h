#pragma once

#include "Base/Common/Security/CryptoStreamBase.h"

#include <wx/stream.h>

namespace Korvel::Common {

/// Delivers the source's bytes enciphered or deciphered. A failed cipher step (for example bad
/// padding) ends the stream with wxSTREAM_READ_ERROR after every byte produced before it.
class CryptoInputStream : public CryptoStreamBase, public wxFilterInputStream {
public:
    /// Over a borrowed source.
    CryptoInputStream(wxInputStream& source, std::shared_ptr<SymmetricAlgorithm> cipher, SymmetricAlgorithm::Mode mode);
    /// Over an owned source, deleted with the filter.
    CryptoInputStream(wxInputStream* source, std::shared_ptr<SymmetricAlgorithm> cipher, SymmetricAlgorithm::Mode mode);

protected:
    size_t OnSysRead(void* buffer, size_t size) override;

private:
    void Start(SymmetricAlgorithm::Mode mode);
    void Refill();

    std::unique_ptr<unsigned char[]> _source;
    std::size_t _sourceSize;
    std::size_t _position = 0;
    std::size_t _valid = 0;
    int _finished = 0;
};

}  // namespace Korvel::Common
