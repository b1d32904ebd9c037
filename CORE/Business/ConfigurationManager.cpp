#include "CORE/Business/ConfigurationManager.h"

#include "Base/Common/Entities/PropertyTreeJson.h"
#include "Base/Common/Platform/NestingLimit.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Security/Base64.h"
#include "Base/Common/Security/FileHash.h"
#include "Base/Common/Util/AtomicFileWriter.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "CORE/Business/ConfigurationEncryptor.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/format.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace Korvel::CORE {

namespace {

using boost::property_tree::ptree;
namespace xml = boost::property_tree::xml_parser;

constexpr int XML_FLAGS = xml::trim_whitespace | xml::no_comments;
constexpr auto OWNER_ONLY = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
constexpr auto READABLE_BY_ALL = OWNER_ONLY | std::filesystem::perms::group_read | std::filesystem::perms::others_read;

// Every manager of the process reads and rewrites the same "agent.config" and backup.
std::recursive_mutex& FileLock() {
    static std::recursive_mutex lock;
    return lock;
}

std::optional<std::string> ReadBytes(const std::filesystem::path& file) {
    std::ifstream input(file, std::ios::binary);
    if (!input.is_open()) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    if (input.bad()) return std::nullopt;
    return bytes;
}

ptree ParseXml(const std::string& text) {
    ptree tree;
    Common::NestingLimit::ReadXml(text, tree, XML_FLAGS);
    return tree;
}

std::optional<std::string> Md5Of(const std::filesystem::path& file) {
    auto hash = Common::FileHash(file, Common::FileHash::MD5).Get();
    if (!hash) return std::nullopt;
    return *hash;
}

std::vector<std::string> XmlGetServerList(const ptree& tree) {
    std::vector<std::string> list;
    for (const auto& [name, child] : tree.get_child("Configuration.communication.serverAddress"))
        if (name != "<xmlattr>" && name != "<xmlcomment>") list.push_back(child.data());
    return list;
}

void ReadXmlSettings(const ptree& tree, Common::AgentConfigurationInfo& configuration) {
    // Only the low 16 bits of a larger port remain.
    configuration.communication.port =
        static_cast<std::uint16_t>(tree.get<unsigned long long>("Configuration.communication.<xmlattr>.port"));
}

void ReadXmlPeriodAndProfile(const ptree& tree, Common::AgentConfigurationInfo& configuration) {
    configuration.communication.registerPeriod =
        std::chrono::minutes(tree.get<unsigned long long>("Configuration.communication.<xmlattr>.registerPeriod"));
    configuration.profile = tree.get<std::uint64_t>("Configuration.profile.<xmlattr>.id");
}

void EraseMember(ptree& tree, const std::string& name) {
    for (auto it = tree.begin(); it != tree.end();) {
        if (it->first == name) {
            it = tree.erase(it);
        } else {
            EraseMember(it->second, name);
            ++it;
        }
    }
}

// The settings every read of the file needs are there.
bool HoldsSettings(const ptree& tree) {
    try {
        tree.get<unsigned long long>("Configuration.communication.<xmlattr>.port");
        tree.get<unsigned long long>("Configuration.communication.<xmlattr>.registerPeriod");
        tree.get<std::uint64_t>("Configuration.profile.<xmlattr>.id");
        tree.get_child("Configuration.communication.serverAddress");
        return true;
    } catch (const boost::property_tree::ptree_error&) {
        return false;
    }
}

std::string Compact(const Common::AgentConfigurationInfo& configuration) {
    std::ostringstream out;
    out << configuration;
    return out.str();
}

}  // namespace

ConfigurationManager::ConfigurationManager(std::weak_ptr<Common::IDataBase> database,
                                           std::optional<Common::AgentConfigurationInfo> configuration)
    : _data(std::move(database), TABLE) {
    std::lock_guard<std::recursive_mutex> files(FileLock());
    if (configuration) SetConfiguration(std::move(*configuration));
    if (!LoadInitialConfiguration()) {
        KLOG_WRN("Agent.config invalid file. Restoring backup agent configuration file");
        RestoreConfig();
        LoadInitialConfiguration();
    }
    const auto stored = _data.GetData(MAIN_CONFIGURATION);
    if (!stored) throw std::logic_error("Configuration table not found in local database");
    Common::AgentConfigurationInfo current;
    current = *stored;
    SetConfiguration(std::move(current));
}

std::filesystem::path ConfigurationManager::ConfigFile() { return Common::Paths::LogFile(); }
std::filesystem::path ConfigurationManager::BackupFile() { return ConfigFile().parent_path() / BACKUP_FILE; }
std::filesystem::path ConfigurationManager::UserCopyFile() { return Common::Paths::ExecutablePath() / USER_COPY_FILE; }

bool ConfigurationManager::ExistConfiguration() {
    std::error_code error;
    return std::filesystem::exists(ConfigFile(), error) && !error;
}

void ConfigurationManager::SetConfiguration(Common::AgentConfigurationInfo configuration) {
    std::lock_guard<std::mutex> lock(_configurationLock);
    _configuration = std::move(configuration);
}

Common::AgentConfigurationInfo ConfigurationManager::GetCopy() const {
    std::lock_guard<std::mutex> lock(_configurationLock);
    return _configuration;
}

bool ConfigurationManager::LoadInitialConfiguration() {
    KLOG_DBG(">>");
    try {
        const auto hash = ExistConfiguration() ? Md5Of(ConfigFile()) : std::nullopt;
        if (!hash) throw std::runtime_error("Configuration not found, or unable to calculate hash form file");
        const auto stored = _data.GetData(MAIN_CONFIGURATION);
        const auto storedHash = _data.GetData(FILE_CONFIGURATION_HASH);
        if (!stored || !storedHash) {
            KLOG_INF("There is no main configuration stored, a new one will be created using xml initial file");
            LoadXmlConfig();
            SaveNewConfiguration();
        } else if (*storedHash != *hash) {
            KLOG_INF("The local file has changed, we will process the changes");
            LoadMixedConfig();
            SaveNewConfiguration();
        }
        // The file was read just now, or is the one read and hashed before: it is fit to back up.
        RenewBackup();
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error in file agent.config, invalid file: %1%") % error.what());
        KLOG_DBG("<<");
        return false;
    }
    KLOG_DBG("<<");
    return true;
}

ptree ConfigurationManager::ExtractPtreeFromConfigFile() {
    const auto file = ConfigFile();
    if (!ExistConfiguration()) {
        KLOG_ERR(boost::format("File does not exist. %1%") % file.string());
        return {};
    }
    const auto bytes = ReadBytes(file);
    if (!bytes) {
        KLOG_ERR(boost::format("Cannot open the file: %1%") % file.string());
        return {};
    }
    ptree tree;
    try {
        tree = ParseXml(*bytes);
    } catch (const xml::xml_parser_error&) {
        KLOG_INF("Try Decrypt config file");
        return LoadConfigFile();
    }
    // A plain file, as the installation leaves it: from now on it is stored encrypted.
    if (!SaveConfigFile(tree)) KLOG_ERR(boost::format("Unable to Encrypt config file %1% ") % file.string());
    return tree;
}

ptree ConfigurationManager::LoadConfigFile() {
    KLOG_DBG(">>");
    const auto file = ConfigFile();
    const auto bytes = ReadBytes(file);
    if (!bytes) {
        KLOG_ERR(boost::format("Cannot read the file: %1%") % file.string());
        return {};
    }
    std::string text = ConfigurationEncryptor().Decrypt(std::vector<unsigned char>(bytes->begin(), bytes->end()));
    text.resize(std::min(text.size(), text.find('\0')));
    ptree tree;
    try {
        tree = ParseXml(text);
    } catch (const xml::xml_parser_error& error) {
        KLOG_ERR(boost::format("File %1% is corrupt: %2%") % file.string() % error.message());
        tree = {};
    }
    KLOG_DBG("<<");
    return tree;
}

void ConfigurationManager::RestoreConfig() {
    try {
        const auto backup = BackupFile();
        std::error_code error;
        if (!std::filesystem::exists(backup, error)) {
            KLOG_INF("Backup file agent.config.bak not exist");
            return;
        }
        const auto saved = ReadBytes(backup);
        if (!saved) throw std::runtime_error("cannot read " + backup.string());
        KLOG_WRN(boost::format("Restoring backup agent.config \n >>> From: \n %1% \n\n >>> To: \n %2%") %
                 ReadBytes(ConfigFile()).value_or("") % *saved);
        std::string failure;
        if (!Common::WriteFileAtomically(ConfigFile(), *saved, OWNER_ONLY, &failure)) throw std::runtime_error(failure);
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error restore config: %1%") % error.what());
    }
}

bool ConfigurationManager::LoadXmlConfig() {
    KLOG_DBG(">>");
    const ptree tree = ExtractPtreeFromConfigFile();
    auto configuration = GetCopy();
    ReadXmlSettings(tree, configuration);
    for (const auto& url : XmlGetServerList(tree)) configuration.communication.serverAddress.push(url);
    ReadXmlPeriodAndProfile(tree, configuration);
    SetConfiguration(std::move(configuration));
    KLOG_DBG("<<");
    return true;
}

std::vector<std::string> ConfigurationManager::ValidateXmlConserverList() {
    std::vector<std::string> kept;
    for (auto url : XmlGetServerList(ExtractPtreeFromConfigFile())) {
        boost::algorithm::to_lower(url);
        if (url.find("localhost") == std::string::npos) kept.push_back(url);
    }
    return kept;
}

std::vector<std::string> ConfigurationManager::GetDatabaseConserverList() {
    std::vector<std::string> list;
    const auto stored = _data.GetData(MAIN_CONFIGURATION);
    if (!stored) return list;
    ptree tree;
    Common::NestingLimit::ReadJson(*stored, tree);
    for (const auto& [name, child] : tree.get_child("communication.serverAddress")) list.push_back(child.data());
    return list;
}

bool ConfigurationManager::LoadMixedConfig() {
    KLOG_DBG(">>");
    const ptree tree = ExtractPtreeFromConfigFile();
    auto configuration = GetCopy();
    ReadXmlSettings(tree, configuration);
    auto list = ValidateXmlConserverList();
    if (list.empty()) list = GetDatabaseConserverList();
    for (const auto& url : list) configuration.communication.serverAddress.push(url);
    ReadXmlPeriodAndProfile(tree, configuration);
    SetConfiguration(std::move(configuration));
    KLOG_DBG("<<");
    return true;
}

void ConfigurationManager::SaveNewConfiguration() {
    const auto hash = Md5Of(ConfigFile());
    KLOG_INF("About to write configuration in local Data Base");
    _data.SetString(MAIN_CONFIGURATION, Compact(GetCopy()));
    if (hash) _data.SetString(FILE_CONFIGURATION_HASH, *hash);
    _data.DeleteRegistry(CORE_CURRENT_PROFILE_ID);
    _data.DeleteRegistry(CORE_PROFILE_ID_BEFORE_UPDATE);
}

bool ConfigurationManager::SaveConfigFile(const ptree& tree) {
    KLOG_DBG(">>");
    std::lock_guard<std::recursive_mutex> files(FileLock());
    if (tree.empty()) {
        // Never replace the file with nothing: an unreadable file keeps its bytes for the backup road.
        KLOG_ERR("Configuration to write is empty, agent.config is left as it is");
        return false;
    }
    std::string text;
    try {
        std::ostringstream out;
        xml::write_xml(out, tree, xml::xml_writer_make_settings<std::string>(' ', 0, "utf-8"));
        text = out.str();
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error convert ptree in xml: %1%") % error.what());
        return false;
    }
    const auto bytes = ConfigurationEncryptor().Encrypt(text);
    if (bytes.empty()) {
        KLOG_ERR("Error write config file");
        return false;
    }
    const auto file = ConfigFile();
    std::string failure;
    if (!Common::WriteFileAtomically(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                     OWNER_ONLY, &failure)) {
        KLOG_ERR(boost::format("Cannot write the file: %1% (%2%)") % file.string() % failure);
        return false;
    }
    // The stored hash and the backup follow only a file that reads back with its settings, so that
    // a broken file is still seen as changed and the backup still holds the last good one.
    if (!HoldsSettings(LoadConfigFile())) {
        KLOG_ERR(boost::format("The written file %1% does not read back with its settings, the backup is kept") %
                 file.string());
        return false;
    }
    UpdateAgentConfigHash();
    RenewBackup();
    KLOG_DBG("<<");
    return true;
}

void ConfigurationManager::RenewBackup() {
    const auto bytes = ReadBytes(ConfigFile());
    if (!bytes) throw std::runtime_error("cannot read " + ConfigFile().string() + " for its backup");
    std::string failure;
    if (!Common::WriteFileAtomically(BackupFile(), *bytes, OWNER_ONLY, &failure))
        throw std::runtime_error("cannot renew the backup: " + failure);
}

void ConfigurationManager::UpdateAgentConfigHash() {
    std::lock_guard<std::recursive_mutex> files(FileLock());
    if (const auto hash = Md5Of(ConfigFile())) _data.SetString(FILE_CONFIGURATION_HASH, *hash);
}

std::vector<std::string> ConfigurationManager::ConserverListWithFirst(const std::vector<std::string>& configured,
                                                                      const std::string& url) {
    // Node addresses are compared as the node list compares them after a reconfiguration: in lower case
    // and without trailing slashes.
    const auto key = [](std::string text) {
        while (!text.empty() && text.back() == '/') text.pop_back();
        return boost::algorithm::to_lower_copy(text);
    };
    std::vector<std::string> list{url};
    std::vector<std::string> seen{key(url)};
    for (const auto& entry : configured) {
        const auto entryKey = key(entry);
        if (std::ranges::find(seen, entryKey) != seen.end()) continue;
        seen.push_back(entryKey);
        list.push_back(entry);
    }
    return list;
}

void ConfigurationManager::UpdateConserverUrl(const std::string& url) {
    std::lock_guard<std::recursive_mutex> files(FileLock());
    ptree tree = ExtractPtreeFromConfigFile();
    if (!tree.empty()) {
        // The node that answered goes first; every other configured node stays, so that a start with a
        // new database still knows the whole list.
        const auto addresses = tree.get_child_optional("Configuration.communication.serverAddress");
        const auto configured = addresses ? XmlGetServerList(tree) : std::vector<std::string>{};
        ptree rewritten;
        if (addresses)
            if (const auto attributes = addresses->get_child_optional("<xmlattr>"))
                rewritten.add_child("<xmlattr>", *attributes);
        for (const auto& entry : ConserverListWithFirst(configured, url)) rewritten.add("url", entry);
        tree.put_child("Configuration.communication.serverAddress", rewritten);
    }
    if (SaveConfigFile(tree)) KLOG_DBG(boost::format("Agent.config updated to address %1%") % url);
}

bool ConfigurationManager::Update(const std::string& text) {
    Common::AgentConfigurationInfo next;
    next = text;
    const auto current = GetCopy();
    if (next.communication.port == 0) next.communication.port = current.communication.port;
    if (next.communication.registerPeriod.count() == 0)
        next.communication.registerPeriod = current.communication.registerPeriod;
    if (next.communication.serverAddress.empty())
        next.communication.serverAddress = current.communication.serverAddress;
    if (next.profile == 0) next.profile = current.profile;
    const std::string json = Compact(next);
    KLOG_INF(boost::format("Config to write in DB %1%") % Common::AgentConfigurationInfo::MaskForLog(json));
    SetConfiguration(next);
    UpdateProfileIdForInventory(static_cast<std::int64_t>(next.profile));
    SetLastModificationDate(std::chrono::time_point_cast<std::chrono::microseconds>(Common::Platform::Clock().Now()));
    const bool stored = _data.SetString(MAIN_CONFIGURATION, json);
    KLOG_INF("Updating configuration ... Configuration written on db.");
    WriteConfigurationToFile(json);
    return stored;
}

bool ConfigurationManager::WriteUserCopy(const std::string& text, std::string& failure) {
    try {
        // The user processes need no proxy password, and every user can read this file.
        ptree tree;
        Common::NestingLimit::ReadJson(text, tree);
        EraseMember(tree, "proxyPassword");
        return Common::WriteFileAtomically(UserCopyFile(), Base64Encode(Common::CompactJson(tree)), READABLE_BY_ALL,
                                           &failure);
    } catch (const std::exception& error) {
        failure = error.what();
        return false;
    }
}

bool ConfigurationManager::WriteConfigurationToFile(const std::string& text) {
    KLOG_DBG(">>");
    std::string failure;
    const bool written = WriteUserCopy(text, failure);
    if (!written) KLOG_ERR(boost::format("unable to write configuration file ex = %1%") % failure);
    KLOG_DBG("<<");
    return written;
}

bool ConfigurationManager::SetLastModificationDate(TimePoint when) {
    return _data.SetDateTime(CORE_PROFILE_VERSION,
                             std::chrono::time_point_cast<std::chrono::system_clock::duration>(when));
}

bool ConfigurationManager::SetProfileIdBeforeUpdateByConsole(std::int64_t id) {
    return _data.SetInt64(CORE_PROFILE_ID_BEFORE_UPDATE, id);
}

bool ConfigurationManager::UpdateProfileIdForInventory(std::int64_t id) {
    return _data.SetInt64(CORE_CURRENT_PROFILE_ID, id);
}

std::optional<IConfigurationManager::TimePoint> ConfigurationManager::GetLastModificationDate() {
    const auto current = _data.GetOptionalInt64(CORE_CURRENT_PROFILE_ID);
    if (!current || static_cast<std::uint64_t>(*current) != GetCopy().profile) return std::nullopt;
    const auto when = _data.GetOptionalDateTime(CORE_PROFILE_VERSION);
    if (!when) return std::nullopt;
    return std::chrono::time_point_cast<std::chrono::microseconds>(*when);
}

std::string ConfigurationManager::GetRaw() { return _data.GetData(MAIN_CONFIGURATION).value_or(""); }

std::optional<std::int64_t> ConfigurationManager::GetProfileIdBeforeUpdateByConsole() {
    return _data.GetOptionalInt64(CORE_PROFILE_ID_BEFORE_UPDATE);
}

bool ConfigurationManager::DeleteProfileIdBeforeUpdateByConsole() {
    return _data.DeleteRegistry(CORE_PROFILE_ID_BEFORE_UPDATE);
}

std::optional<std::int64_t> ConfigurationManager::GetStoredProfileId() {
    return _data.GetOptionalInt64(CORE_CURRENT_PROFILE_ID);
}

bool ConfigurationManager::SetNotificationServerUrl(const std::string& url, bool enabled) {
    try {
        if (!_data.SetString(NOTIFICATION_SERVER_STATUS, enabled ? "1" : "0")) return false;
        return _data.SetString(NOTIFICATION_SERVER_VALUE, url);
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Unable to insert notification server info error: %1%") % error.what());
        return false;
    }
}

}  // namespace Korvel::CORE
