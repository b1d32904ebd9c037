#include "CORE/IdentificationSystem/HardwareHash/HardwareHasher.h"

#include "Base/Common/Util/Logger.h"
#include "CORE/IdentificationSystem/HardwareHash/HwHashCalculator.h"
#include "CORE/IdentificationSystem/Private/ISerialLoader.h"

namespace Korvel::CORE::HardwareHash {

std::string HardwareHasher::ComputeHwHash(const std::shared_ptr<Common::SmBios>& smbios) {
    using Common::SmBios;
    std::string processor;
    std::string chassis;
    std::string system;
    std::string baseboard;
    if (smbios && smbios->IsValid()) {
        if (smbios->Version() > PROCESSOR_SERIAL_VERSION)
            processor = LoadSmBiosSerial<SmBios::_PROCESSOR>(SmBios::_PROCESSOR::TYPE, *smbios);
        chassis = LoadSmBiosSerial<SmBios::_CHASSIS>(SmBios::_CHASSIS::TYPE, *smbios);
        system = LoadSmBiosSerial<SmBios::_SYSTEM>(SmBios::_SYSTEM::TYPE, *smbios);
        baseboard = LoadSmBiosSerial<SmBios::_BASEBOARD>(SmBios::_BASEBOARD::TYPE, *smbios);
    } else {
        KLOG_INF("There is not BIOS information. Using alternative method");
        const auto loader = ISerialLoader::Instance();
        processor = loader->GetProcessorSerial();
        chassis = loader->GetChassisSerial();
        system = loader->GetSystemSerial();
        baseboard = loader->GetBaseBoardSerial();
    }
    return HwHashCalculator(chassis, system, baseboard, processor)();
}

}  // namespace Korvel::CORE::HardwareHash
