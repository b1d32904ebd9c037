// korvel_delvar_probe VERB ARGUMENTS: the software-delivery records and the package performer over
// real files and real processes, for the shell tests.
//   state FILE                          reads a state text as the server sends it; prints the
//                                       writer's text, then one line per parsed record
//   perform PACKAGE.json [CREDS.json]   runs one package (the server's package keys plus "path",
//                                       the local file) as root or as each credential user (a list
//                                       of {"userName", "password"}, the password enciphered),
//                                       with the performer the factory chooses (a copy for
//                                       "packageActionType" 2); prints {"status", "message"}. With
//                                       "executionId" the file is first copied into that
//                                       execution's folder of the service layout, made as the
//                                       service makes it, and the copy runs.
#include "Base/Common/Platform/ProgramStart.h"
#include "Modules/DELVAR/Entities/StateInfo.h"
#include "Modules/DELVAR/Package.h"
#include "Modules/DELVAR/Performers/PerformerFactory.h"
#include "Modules/DELVAR/Project.h"
#include "Tests/Tools/ProbeStart.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

using namespace Korvel::Delvar;

int Usage() {
    std::cerr << "usage: korvel_delvar_probe state FILE | perform PACKAGE.json [CREDENTIALS.json]\n";
    return 2;
}

std::string Text(const std::string& file) {
    std::ifstream input(file, std::ios::binary);
    if (!input) throw std::runtime_error("cannot read " + file);
    std::ostringstream text;
    text << input.rdbuf();
    return text.str();
}

std::int64_t Seconds(std::chrono::system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

int State(const std::string& file) {
    const StateInfo state(Text(file));
    std::cout << state << '\n';
    for (const auto& cancelation : state.cancelations)
        std::cout << "cancelation id=" << cancelation.id << " projectId=" << cancelation.projectId << '\n';
    for (const auto& execution : state.executions) {
        std::cout << "execution id=" << execution.id << " projectId=" << execution.projectId
                  << " projectType=" << execution.projectType << " retry=" << execution.retry
                  << " retryInterval=" << execution.retryInterval << " download=" << Seconds(execution.downloadTime)
                  << " installation=" << Seconds(execution.installationTime)
                  << " credentials=" << execution.credentials.size() << '\n';
        for (const auto& package : execution.packages)
            std::cout << "package id=" << package.id << " executionId=" << package.executionId
                      << " order=" << package.order << " name=" << package.name << " type=" << package.packageType
                      << " actionType=" << package.packageActionType << " executable=" << package.executable
                      << " command=" << package.command << " outputFile=" << package.outputFile
                      << " description=" << package.description << '\n';
    }
    return 0;
}

int Perform(const std::string& packageFile, const std::string& credentialsFile) {
    std::istringstream packageText(Text(packageFile));
    boost::property_tree::ptree tree;
    boost::property_tree::read_json(packageText, tree);
    PackageInfo package(tree);
    package.path = tree.get<std::string>("path");
    if (const auto executionId = tree.get_optional<std::int64_t>("executionId")) {
        const auto folder = Project::GetExecutionDirectory(*executionId);
        std::error_code error;
        if (!Package::MakeExecutionFolder(folder, error))
            throw std::runtime_error("cannot make " + folder.string() + ": " + error.message());
        const auto copy = folder / std::filesystem::path(package.path).filename();
        std::filesystem::copy_file(package.path, copy, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(copy, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
        package.path = copy.string();
    }
    std::vector<CredentialInfo> credentials;
    if (!credentialsFile.empty()) {
        std::istringstream credentialsText(Text(credentialsFile));
        boost::property_tree::ptree list;
        boost::property_tree::read_json(credentialsText, list);
        for (const auto& [key, child] : list) credentials.emplace_back(child);
    }
    // Enciphered, as the package hands them over: the factory deciphers them itself.
    const auto performer =
        PerformerFactory().GetPerformer(package, std::move(credentials), tree.get<std::int32_t>("projectType", 1));
    if (!performer) throw std::runtime_error("no performer for this package");
    const PackageInfo result = (*performer)();
    boost::property_tree::ptree answer;
    answer.put("status", result.status);
    answer.put("message", result.errorMessage);
    boost::property_tree::write_json(std::cout, answer, false);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Korvel::Common::Platform::PrepareProgram();
    if (argc < 3) return Usage();
    const std::string verb = argv[1];
    if (!((verb == "state" && argc == 3) || (verb == "perform" && (argc == 3 || argc == 4)))) return Usage();
    try {
        Korvel::Testing::StartProbeLogging();
        return verb == "state" ? State(argv[2]) : Perform(argv[2], argc == 4 ? argv[3] : "");
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << '\n';
        return 1;
    }
}
