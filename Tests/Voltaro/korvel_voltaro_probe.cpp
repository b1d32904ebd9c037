// korvel_voltaro_probe VERB [ARGUMENT]: the power-management records, store and inventory over the
// agent database under KORVEL_ROOT, for the shell tests and the benchmark.
//   policy FILE   reads a policy file; prints its tree form as JSON
//   store FILE    stores the policy file in the module's tables (real unit-of-work layer); prints
//                 "stored <id>" and the seconds it took, or fails with status 1
//   energy        prints the consumption days of the stored history as compact JSON, and on
//                 standard error the seconds of the whole section and of its table read
//   inventory     writes the power inventory into the out folder; prints "written" or fails
#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/DataAccess/JSON.h"
#include "Base/Common/DataAccess/SQLiteNames.h"
#include "Base/Common/DataAccess/Schemas/VoltaroSchema.h"
#include "Base/Common/Platform/ProgramStart.h"
#include "Base/Common/Util/Paths.h"
#include "Modules/VOLTARO/DataAccess/VoltaroDataSource.h"
#include "Modules/VOLTARO/Entities/InventoryJson.h"
#include "Modules/VOLTARO/Entities/PolicyInfo.h"
#include "Modules/VOLTARO/Inventory/InventoryVoltaro.h"
#include "Modules/VOLTARO/Inventory/PowerSection.h"
#include "Tests/Tools/ProbeStart.h"

#include <boost/property_tree/json_parser.hpp>

#include <chrono>
#include <fstream>
#include <iostream>
#include <string>

namespace {

using namespace Korvel::Voltaro;
using Korvel::Voltaro::V2::VoltaroDataSource;

int Usage() {
    std::cerr << "usage: korvel_voltaro_probe policy FILE | store FILE | energy | inventory\n";
    return 2;
}

PolicyInfo Read(const std::string& file) {
    std::ifstream input(file, std::ios::binary);
    if (!input) throw std::runtime_error("cannot read " + file);
    return PolicyInfo(input);
}

void OpenStore() {
    const auto path = Korvel::Common::Paths(Korvel::Common::Paths::Data).AppData() /
                      Korvel::Common::SQLiteNames::SQLITE_CURRENT_DATABASE_NAME;
    Korvel::Common::V2::DataBase::OpenDataBase(path.string());
    if (!Korvel::Common::V2::VoltaroSchema::CreateVoltaroTables())
        throw std::runtime_error("the module's tables cannot be created");
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Policy(const std::string& file) {
    boost::property_tree::write_json(std::cout, static_cast<boost::property_tree::ptree>(Read(file)));
    return 0;
}

int Store(const std::string& file) {
    const PolicyInfo policy = Read(file);
    OpenStore();
    const auto start = std::chrono::steady_clock::now();
    if (!VoltaroDataSource::UpdatePolicy(policy)) throw std::runtime_error("the policy was not stored");
    std::cout << "stored " << VoltaroDataSource::GetPolicyID() << " seconds " << SecondsSince(start) << '\n';
    return 0;
}

int Energy() {
    OpenStore();
    PowerSection section(VoltaroDataSource::GetAllPolicyIDs());
    const auto start = std::chrono::steady_clock::now();
    const long lastRequest = VoltaroDataSource::GetLastInventoryRequest();
    auto track = VoltaroDataSource::GetPowerTrack();
    const double read = SecondsSince(start);
    const auto days = section.GetEnergyInfo(lastRequest, track);
    std::cerr << "energy seconds " << SecondsSince(start) << " read seconds " << read << '\n';
    std::cout << VectorToJsonChild(days).strUgly() << '\n';
    return 0;
}

int Inventory() {
    OpenStore();
    if (!InventoryVoltaro({}).GenerateInventoryFile()) throw std::runtime_error("no inventory was written");
    std::cout << "written\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Korvel::Common::Platform::PrepareProgram();
    if (argc < 2) return Usage();
    const std::string verb = argv[1];
    const bool withFile = verb == "policy" || verb == "store";
    if (withFile ? argc != 3 : (argc != 2 || (verb != "energy" && verb != "inventory"))) return Usage();
    try {
        Korvel::Testing::StartProbeLogging();
        if (verb == "policy") return Policy(argv[2]);
        if (verb == "store") return Store(argv[2]);
        return verb == "energy" ? Energy() : Inventory();
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << '\n';
        return 1;
    }
}
