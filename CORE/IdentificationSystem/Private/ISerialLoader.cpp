#include "CORE/IdentificationSystem/Private/ISerialLoader.h"

#include "CORE/IdentificationSystem/Private/SerialLoaderMac.h"

namespace Korvel::CORE {

std::unique_ptr<ISerialLoader> ISerialLoader::Instance() { return std::make_unique<SerialLoaderMac>(); }

}  // namespace Korvel::CORE
