#pragma once

#include "Base/Common/Security/CryptoStreamBase.h"

#include <wx/stream.h>

namespace Korvel::Common {

/// Bytes written reach the destination transformed; the last block only at Close(). A failed
/// cipher step or a short write sets wxSTREAM_WRITE_ERROR.
class CryptoOutputStream : public CryptoStreamBase, public wxFilterOutputStream {
public:
    /// Over a borrowed destination.
    CryptoOutputStream(wxOutputStream& destination, std::shared_ptr<SymmetricAlgorithm> cipher,
                       SymmetricAlgorithm::Mode mode);
    /// Over an owned destination, deleted (and closed) with the filter.
    CryptoOutputStream(wxOutputStream* destination, std::shared_ptr<SymmetricAlgorithm> cipher,
                       SymmetricAlgorithm::Mode mode);
    ~CryptoOutputStream() override;

    /// Writes the final block and closes the destination; true only when all of it succeeded.
    bool Close() override;
    /// The work buffer.
    unsigned char* GetBuffer() { return _buffer.get(); }

protected:
    size_t OnSysWrite(const void* buffer, size_t size) override;

private:
    void Start(SymmetricAlgorithm::Mode mode);
    bool WriteOut(int produced);

    std::size_t _chunkSize;
    bool _closed = false;
};

}  // namespace Korvel::Common
