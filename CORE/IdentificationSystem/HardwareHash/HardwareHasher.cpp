#include "CORE/IdentificationSystem/HardwareHash/HardwareHasher.h"

#include "Base/Common/Util/Logger.h"
#include "CORE/IdentificationSystem/HardwareHash/HwHashCalculator.h"
#include "CORE/IdentificationSystem/Private/ISerialLoader.h"

namespace Korvel::CORE::HardwareHash {

std::string HardwareHasher::ComputeHwHash(const std::shared_ptr<Common::SmBios>& smbios) {
    const Serials serials = LoadSerials(smbios);
    return HwHashCalculator(serials.chassis, serials.system, serials.baseboard, serials.processor)();
}

HardwareHasher::Serials HardwareHasher::LoadSerials(const std::shared_ptr<Common::SmBios>& smbios) {
    using Common::SmBios;
    Serials serials;
    if (smbios && smbios->IsValid()) {
        if (smbios->Version() > PROCESSOR_SERIAL_VERSION)
            serials.processor = LoadSmBiosSerial<SmBios::_PROCESSOR>(SmBios::_PROCESSOR::TYPE, *smbios);
        serials.chassis = LoadSmBiosSerial<SmBios::_CHASSIS>(SmBios::_CHASSIS::TYPE, *smbios);
        serials.system = LoadSmBiosSerial<SmBios::_SYSTEM>(SmBios::_SYSTEM::TYPE, *smbios);
        serials.baseboard = LoadSmBiosSerial<SmBios::_BASEBOARD>(SmBios::_BASEBOARD::TYPE, *smbios);
    } else {
        KLOG_INF("There is not BIOS information. Using alternative method");
        // The order of the calls is the order the tools have always been asked in.
        const auto loader = ISerialLoader::Instance();
        serials.processor = loader->GetProcessorSerial();
        serials.chassis = loader->GetChassisSerial();
        serials.system = loader->GetSystemSerial();
        serials.baseboard = loader->GetBaseBoardSerial();
    }
    return serials;
}

}  // namespace Korvel::CORE::HardwareHash
