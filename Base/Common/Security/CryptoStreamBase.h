#pragma once

#include "Base/Common/Security/SymmetricAlgorithm.h"

#include <cstddef>
#include <memory>

namespace Korvel::Common {

/// What both cipher stream filters hold: the shared cipher and a work buffer of block size + 4096.
class CryptoStreamBase {
public:
    static constexpr std::size_t CHUNK_SIZE = 4096;

    virtual ~CryptoStreamBase() = default;

protected:
    explicit CryptoStreamBase(std::shared_ptr<SymmetricAlgorithm> cipher)
        : _cipher(std::move(cipher)),
          _bufferSize(static_cast<std::size_t>(_cipher->BlockSize()) + CHUNK_SIZE),
          _buffer(new unsigned char[_bufferSize]) {}

    std::shared_ptr<SymmetricAlgorithm> _cipher;
    std::size_t _bufferSize;
    std::unique_ptr<unsigned char[]> _buffer;
};

}  // namespace Korvel::Common
