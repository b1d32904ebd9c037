#include "Modules/TABULO/Inventory/SystemSection.h"

#include "Base/Common/Mac/HostInfoProvider.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/CommandRunner.h"
#include "Base/Common/Util/WxStringFromStdString.h"

#include <cstdint>
#include <limits>

namespace Korvel::Tabulo {

void SystemSection::GetInfo(SystemInfo& info) {
    using Korvel::Common::CommandRunner;
    info.hostName = WxStringFromStdString(Korvel::Common::HostInfoProvider::GetHostName());
    info.domain = WxStringFromStdString(CommandRunner::ExecCommand(DOMAIN_COMMAND));
    info.workgroup = WxStringFromStdString(CommandRunner::ExecCommand(WORKGROUP_COMMAND));
    info.serverDescription = WxStringFromStdString(CommandRunner::ExecCommand(DESCRIPTION_COMMAND));
    SetUserName(info);
}

void SystemSection::SetUserName(SystemInfo& info) {
    std::int64_t latest = std::numeric_limits<std::int32_t>::min();
    for (const auto& record : Korvel::Common::Platform::LoginRecords().Entries()) {
        if (record.seconds <= latest) continue;
        latest = record.seconds;
        info.userName = WxStringFromStdString(record.user);
    }
}

}  // namespace Korvel::Tabulo
