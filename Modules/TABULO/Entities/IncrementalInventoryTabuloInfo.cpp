#include "Modules/TABULO/Entities/IncrementalInventoryTabuloInfo.h"

namespace Korvel::Tabulo {

json::JSON IncrementalInventoryTabuloInfo::CreateInventorySection() const {
    json::JSON part;
    AddListIfNotEmptyList(part, "boards", boards);
    AddListIfNotEmptyList(part, "cdrom", cdrom);
    AddListIfNotEmptyList(part, "disk", disk);
    AddListIfNotEmptyList(part, "displays", displays);
    AddListIfNotEmptyList(part, "drivers", drivers);
    AddListIfNotEmptyVector(part, "features", features);
    AddListIfNotEmptyList(part, "group", localUsers.groups);
    AddListIfNotEmptyList(part, "keyboard", keyboard);
    AddListIfNotEmptyList(part, "memorySlot", memorySlot);
    AddListIfNotEmptyList(part, "networkAdapter", networkAdapter);
    AddListIfNotEmptyList(part, "portConnectors", portConnectors);
    AddListIfNotEmptyList(part, "printer", printer);
    AddListIfNotEmptyList(part, "processorSlot", processorSlot);
    AddListIfNotEmptyList(part, "service", service);
    AddListIfNotEmptyList(part, "sharedResources", sharedResources);
    AddListIfNotEmptyVector(part, "software", software);
    AddListIfNotEmptyList(part, "startupCommand", startupCommand);
    AddListIfNotEmptyVector(part, "storeSoftware", storeSoftware);
    AddListIfNotEmptyList(part, "unitMappings", unitMappings);
    AddListIfNotEmptyList(part, "user", localUsers.users);
    AddListIfNotEmptyList(part, "videoCards", videoCards);
    return part;
}

json::JSON IncrementalInventoryTabuloInfo::DeleteInventorySection() const {
    json::JSON part;
    AddListIfNotEmptyList(part, "boards", deleted.boards);
    AddListIfNotEmptyList(part, "cdrom", deleted.cdrom);
    AddListIfNotEmptyList(part, "disk", deleted.disk);
    AddListIfNotEmptyList(part, "displays", deleted.displays);
    AddListIfNotEmptyList(part, "drivers", deleted.drivers);
    AddListIfNotEmptyVector(part, "features", deleted.features);
    AddListIfNotEmptyList(part, "group", deleted.group);
    AddListIfNotEmptyList(part, "keyboard", deleted.keyboard);
    AddListIfNotEmptyList(part, "memorySlot", deleted.memorySlot);
    AddListIfNotEmptyList(part, "networkAdapter", deleted.networkAdapter);
    AddListIfNotEmptyList(part, "portConnectors", deleted.portConnectors);
    AddListIfNotEmptyList(part, "printer", deleted.printer);
    AddListIfNotEmptyList(part, "processorSlot", deleted.processorSlot);
    AddListIfNotEmptyList(part, "service", deleted.service);
    AddListIfNotEmptyList(part, "sharedResources", deleted.sharedResources);
    AddListIfNotEmptyVector(part, "software", deleted.software);
    AddListIfNotEmptyList(part, "startupCommand", deleted.startupCommand);
    AddListIfNotEmptyVector(part, "storeSoftware", deleted.storeSoftware);
    AddListIfNotEmptyList(part, "unitMappings", deleted.unitMappings);
    AddListIfNotEmptyList(part, "user", deleted.user);
    AddListIfNotEmptyList(part, "videoCards", deleted.videoCards);
    return part;
}

json::JSON IncrementalInventoryTabuloInfo::UpdateInventorySection() const {
    json::JSON part;
    AddIfNotEmpty(part, "agentConfiguration", updated.agentConfiguration);
    AddIfNotEmpty(part, "bios", updated.bios);
    AddListIfNotEmptyList(part, "boards", updated.boards);
    AddListIfNotEmptyList(part, "cdrom", updated.cdrom);
    AddListIfNotEmptyList(part, "disk", updated.disk);
    AddListIfNotEmptyList(part, "displays", updated.displays);
    AddListIfNotEmptyList(part, "drivers", updated.drivers);
    AddListIfNotEmptyVector(part, "features", updated.features);
    AddListIfNotEmptyList(part, "group", updated.group);
    AddListIfNotEmptyList(part, "keyboard", updated.keyboard);
    AddIfNotEmpty(part, "location", updated.location);
    AddIfNotEmpty(part, "memory", updated.memory);
    AddListIfNotEmptyList(part, "memorySlot", updated.memorySlot);
    AddListIfNotEmptyList(part, "networkAdapter", updated.networkAdapter);
    AddIfNotEmpty(part, "os", updated.os);
    AddListIfNotEmptyList(part, "portConnectors", updated.portConnectors);
    AddListIfNotEmptyList(part, "printer", updated.printer);
    AddListIfNotEmptyList(part, "processorSlot", updated.processorSlot);
    AddListIfNotEmptyList(part, "service", updated.service);
    AddIfNotEmpty(part, "setup", updated.setup);
    AddListIfNotEmptyList(part, "sharedResources", updated.sharedResources);
    AddListIfNotEmptyVector(part, "software", updated.software);
    AddListIfNotEmptyList(part, "startupCommand", updated.startupCommand);
    AddListIfNotEmptyVector(part, "storeSoftware", updated.storeSoftware);
    AddListIfNotEmptyList(part, "unitMappings", updated.unitMappings);
    AddListIfNotEmptyList(part, "user", updated.user);
    AddListIfNotEmptyList(part, "videoCards", updated.videoCards);
    return part;
}

IncrementalInventoryTabuloInfo::operator json::JSON() const {
    json::JSON create = CreateInventorySection();
    json::JSON remove = DeleteInventorySection();
    json::JSON update = UpdateInventorySection();
    if (create.IsNull() && remove.IsNull() && update.IsNull()) return {};
    json::JSON document;
    document["create"] = std::move(create);
    document["delete"] = std::move(remove);
    document["device"] = static_cast<json::JSON>(device);
    document["update"] = std::move(update);
    return document;
}

}  // namespace Korvel::Tabulo
