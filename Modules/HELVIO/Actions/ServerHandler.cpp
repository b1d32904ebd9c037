#include "Modules/HELVIO/Actions/ServerHandler.h"

#include "Base/Common/Platform/RemoteSupportServices.h"
#include "Base/Common/Security/RandomGenerator.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

#include <stdexcept>

namespace Korvel::Helvio {

namespace {

namespace Platform = Korvel::Common::Platform;

// Letters and digits only: the server and the viewer take the password as it stands.
constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t ALPHABET_SIZE = sizeof(ALPHABET) - 1;

}  // namespace

ServerHandler::ServerHandler() {
    KLOG_ENTER();
    auto& server = Platform::ScreenSharingServer();
    KLOG_INF("Running kickstart: -activate");
    (void)server.Activate();
    KLOG_INF(
        "Running kickstart: -configure -clientopts -setvnclegacy -vnclegacy yes -configure -clientopts "
        "-setvncpw -vncpw ****");
    if (!SetPassword(RandomPassword())) KLOG_WRN("Unable to set the initial screen-sharing password");
    KLOG_EXIT();
}

ServerHandler::~ServerHandler() {
    KLOG_ENTER();
    try {
        (void)Stop();
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Unable to close the screen-sharing server: %1%") % error.what());
    }
    KLOG_EXIT();
}

bool ServerHandler::SetPassword(const std::string& password) {
    return Platform::ScreenSharingServer().SetPassword(password);
}

bool ServerHandler::Start(const std::string* password) {
    KLOG_ENTER();
    if (password) {
        KLOG_INF("Running kickstart: -configure -clientopts -setvncpw -vncpw ****");
        if (!SetPassword(*password)) return false;
    }
    KLOG_INF("Running kickstart: -restart -agent -console");
    return Platform::ScreenSharingServer().Restart();
}

bool ServerHandler::Stop() {
    KLOG_ENTER();
    KLOG_INF("Running kickstart: -configure -clientopts -setvncpw -vncpw ****");
    const bool closed = SetPassword(RandomPassword());
    KLOG_INF("Running kickstart: -restart -agent -console");
    const bool restarted = Platform::ScreenSharingServer().Restart();
    return closed && restarted;
}

bool ServerHandler::SetUserInputBlock(bool /*block*/) { return false; }

void ServerHandler::EnableSoftwareSASGeneration() const { KLOG_INF("Not used in this SO"); }

void ServerHandler::KillRemoteControlAgents() const { KLOG_INF("Not used in this SO"); }

std::string ServerHandler::GeneratePassword(const std::string& seed) {
    std::string text = seed;
    while (text.size() < PASSWORD_LENGTH) text.push_back('.');
    return text.substr(0, 4) + text.substr(text.size() - 4);
}

std::string ServerHandler::RandomPassword() {
    std::string password;
    const Korvel::Common::RandomGenerator random;
    while (password.size() < PASSWORD_LENGTH) {
        const auto bytes = random(32);
        if (bytes.empty()) throw std::runtime_error("the random generator failed");
        // Rejection sampling keeps every character equally likely.
        for (const unsigned char byte : bytes) {
            if (byte >= 256 - 256 % ALPHABET_SIZE) continue;
            password.push_back(ALPHABET[byte % ALPHABET_SIZE]);
            if (password.size() == PASSWORD_LENGTH) break;
        }
    }
    return password;
}

}  // namespace Korvel::Helvio
