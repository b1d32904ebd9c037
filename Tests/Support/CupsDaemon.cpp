#include "Tests/Support/CupsDaemon.h"

#include "Tests/Support/PeerProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace Korvel::Testing {

namespace {

constexpr const char* CUPSD = "/usr/sbin/cupsd";
constexpr const char* TOOL_FOLDER = "/usr/bin/";

}  // namespace

bool CupsDaemon::Installed() {
    return access(CUPSD, X_OK) == 0 && access("/usr/sbin/lpadmin", X_OK) == 0 &&
           access((std::string(TOOL_FOLDER) + "lpstat").c_str(), X_OK) == 0;
}

CupsDaemon::CupsDaemon(std::filesystem::path folder) : _folder(std::move(folder)) {
    char socketFolder[] = "/tmp/korvel-cups-XXXXXX";
    if (::mkdtemp(socketFolder) == nullptr) throw std::runtime_error("no folder for the cupsd socket");
    _socketFolder = socketFolder;
    for (const char* sub : {"spool", "tmp", "cache", "state", "ppd"})
        std::filesystem::create_directories(_folder / sub);
    const std::string base = _folder.string();
    std::ofstream(_folder / "cupsd.conf") << "Listen " << Server() << "\n"
                                          << "LogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                          << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                          << "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                                          << "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n"
                                          << "  </Limit>\n</Policy>\n";
    std::ofstream(_folder / "cups-files.conf")
        << "FileDevice Yes\nServerRoot " << base << "\nRequestRoot " << base << "/spool\nTempDir " << base
        << "/tmp\nCacheDir " << base << "/cache\nStateDir " << base << "/state\nErrorLog " << base
        << "/error_log\nAccessLog " << base << "/access_log\nPageLog " << base
        << "/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n";
    int fd = -1;
    _pid = Spawn({CUPSD, "-f", "-c", (_folder / "cupsd.conf").string(), "-s", (_folder / "cups-files.conf").string()},
                 &fd);
    close(fd);
    for (int i = 0; i < 500; ++i) {
        std::string state;
        (void)Tool(std::string(TOOL_FOLDER) + "lpstat", {"-r"}, &state);
        if (state.find("scheduler is running") != std::string::npos) return;
        int status = 0;
        if (waitpid(_pid, &status, WNOHANG) == _pid) {
            _pid = -1;
            std::filesystem::remove_all(_socketFolder);
            throw std::runtime_error("cupsd ended at start; log:\n" + ErrorLog());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(_pid, SIGKILL);
    waitpid(_pid, nullptr, 0);
    _pid = -1;
    std::filesystem::remove_all(_socketFolder);
    throw std::runtime_error("cupsd does not answer on " + Server() + "; log:\n" + ErrorLog());
}

CupsDaemon::~CupsDaemon() {
    if (_pid > 0) {
        kill(_pid, SIGTERM);
        bool ended = false;
        for (int i = 0; i < 250 && !ended; ++i) {
            ended = waitpid(_pid, nullptr, WNOHANG) == _pid;
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!ended) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
    }
    std::error_code error;
    std::filesystem::remove_all(_socketFolder, error);
}

int CupsDaemon::Tool(const std::string& program, const std::vector<std::string>& arguments, std::string* output) const {
    std::vector<std::string> argv = {"/usr/bin/env", "CUPS_SERVER=" + Server(), program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunProgram(argv, output);
}

std::string CupsDaemon::ErrorLog() const {
    std::ifstream in(_folder / "error_log");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace Korvel::Testing
