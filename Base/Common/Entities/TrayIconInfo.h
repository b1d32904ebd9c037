#pragma once

#include <string>

namespace Korvel::Common {

/// The tray-icon description the service hands the user processes, exchanged as a Boost text
/// archive (flag, then the four texts, in this order).
struct TrayIconInfo {
    /// Show (true) or hide the icon.
    bool show = false;
    /// The module word of the product the icon stands for ("Agent").
    std::string type;
    std::string firstIcon;
    std::string secondIcon;
    /// The menu entry's text.
    std::string tooltip;

    bool operator==(const TrayIconInfo&) const = default;

    /// Boost serialization, in archive order (needs <boost/serialization/string.hpp> where archived).
    template <typename Archive>
    void serialize(Archive& archive, const unsigned int /*version*/) {
        archive& show;
        archive& type;
        archive& firstIcon;
        archive& secondIcon;
        archive& tooltip;
    }
};

}  // namespace Korvel::Common
