#pragma once

#include <filesystem>

namespace Korvel::Common {

/// Sub-folder of the service layout's base folder that holds the software-delivery copies.
inline constexpr const char* DELIVERY_FOLDER = "delivery";

/// The service layout's delivery folder, created when missing; `Paths::CreateFolderStructure`
/// makes it too. Root's and crossable by every account but listable by none (0711): a package run
/// as another user reaches its own copy below it by its full name, and nothing else of the
/// service's folders, which stay owner-only.
std::filesystem::path DeliveryFolder();

}  // namespace Korvel::Common
