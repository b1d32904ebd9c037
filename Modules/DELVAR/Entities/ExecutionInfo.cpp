#include "Modules/DELVAR/Entities/ExecutionInfo.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>
#include <boost/property_tree/ptree.hpp>

#include <limits>

namespace Korvel::Delvar {

namespace {

constexpr const char* NULL_TEXT = "null";
constexpr std::int16_t DEFAULT_RETRY = 5;

// The low 16 bits of a count, as the record keeps it.
std::int16_t Low16(std::uint64_t value) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(value)); }

// The child of `key` when it is there and not the text "null"; logs what the reader expects.
const boost::property_tree::ptree* Section(const boost::property_tree::ptree& tree, const char* key) {
    const auto child = tree.get_child_optional(key);
    if (child && child->data() != NULL_TEXT) return &*child;
    KLOG_ERR(boost::format("%s info is null, can not be retrieved or recognized") % key);
    return nullptr;
}

std::int64_t PendingSeconds(ExecutionInfo::TimePoint when) {
    const auto now = Korvel::Common::Platform::Clock().Now();
    if (when <= now) return 0;
    return std::chrono::duration_cast<std::chrono::seconds>(when - now).count();
}

}  // namespace

ExecutionInfo::ExecutionInfo(const boost::property_tree::ptree& tree) {
    id = tree.get<std::int64_t>("id");
    projectId = tree.get<std::int64_t>("projectId");
    projectType = tree.get<std::int32_t>("projectType");

    const auto retryValue = tree.get_optional<std::int64_t>("retry");
    retry = retryValue && *retryValue > 0 ? Low16(static_cast<std::uint64_t>(*retryValue) * 60u) : DEFAULT_RETRY;
    const auto intervalValue = tree.get_optional<std::int64_t>("retryInterval");
    // Minutes of a one-shot delay: a value that 16 signed bits cannot hold reads as absent.
    retryInterval = intervalValue && *intervalValue > 0 && *intervalValue <= std::numeric_limits<std::int16_t>::max()
                        ? static_cast<std::int16_t>(*intervalValue)
                        : DEFAULT_RETRY;

    for (const auto& [key, time] : {std::pair<const char*, TimePoint*>{"installation", &installationTime},
                                    std::pair<const char*, TimePoint*>{"download", &downloadTime}}) {
        KLOG_DET(boost::format("Retrieving information for %s") % key);
        if (const auto* section = Section(tree, key))
            *time = TimePoint(std::chrono::seconds(section->get<std::int64_t>("schedule")));
    }

    KLOG_DET(boost::format("Retrieving information for %s") % "credentials");
    if (const auto* section = Section(tree, "credentials"))
        for (const auto& [key, child] : *section) credentials.emplace_back(child);

    if (const auto* section = Section(tree, "packages")) {
        for (const auto& [key, child] : *section) {
            PackageInfo package(child);
            package.executionId = id;
            package.projectId = projectId;
            packages.push_back(std::move(package));
        }
    }
}

boost::property_tree::ptree ExecutionInfo::GetAgentExecutionStatusInfo() const {
    boost::property_tree::ptree document;
    document.put("id", id);
    boost::property_tree::ptree list;
    for (const auto& package : packages) list.push_back({"", static_cast<boost::property_tree::ptree>(package)});
    document.add_child("packages", list);
    return document;
}

std::int64_t ExecutionInfo::GetPendingSecondsToDownload() const { return PendingSeconds(downloadTime); }

std::int64_t ExecutionInfo::GetPendingSecondsToExecute() const { return PendingSeconds(installationTime); }

}  // namespace Korvel::Delvar
