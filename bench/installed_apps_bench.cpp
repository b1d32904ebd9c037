// The installed-applications parse step on a generated system_profiler document of 2,000
// applications, each with a signer chain and a three-line info text.
//   installed_apps_bench                       Google Benchmark of the parse step
//   installed_apps_bench --write=FILE          writes the document
//   installed_apps_bench --dump=FILE           parses it once and prints one record a line
//   installed_apps_bench --peak=FILE           parses it once and prints the peak resident memory in KiB
#include "Base/Common/SoftwareRegister/SoftwareRegisteredSection.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

using Korvel::Common::SoftwareRegisteredInfo;
using Korvel::Common::SoftwareRegisteredSection;

constexpr int APPLICATIONS = 2000;

std::string Entry(const std::string& key, const std::string& value, const std::string& kind = "string") {
    return "\t\t\t\t<key>" + key + "</key>\n\t\t\t\t<" + kind + ">" + value + "</" + kind + ">\n";
}

std::string SignerChain(int i) {
    const std::string vendor = "Vendor " + std::to_string(i % 97);
    std::string first;
    switch (i % 5) {
        case 0:
            first = "Developer ID Application: " + vendor + " Corp (TEAM" + std::to_string(i % 997) + ")";
            break;
        case 1:
            first = "Software Signing";
            break;
        case 2:
            first = "Apple Mac OS Application Signing";
            break;
        case 3:
            first = "Developer ID Application: (TEAM" + std::to_string(i) + ")";
            break;
        default:
            first = "  ";
            break;  // an empty leaf: the later entries decide, then the info text
    }
    std::string chain = "\t\t\t\t<key>signed_by</key>\n\t\t\t\t<array>\n";
    const std::string rest = i % 5 == 4 ? "" : "Developer ID Certification Authority";
    for (const std::string& signer : {first, rest, std::string(i % 5 == 4 ? "" : "Apple Root CA")})
        chain += "\t\t\t\t\t<string>" + signer + "</string>\n";
    return chain + "\t\t\t\t</array>\n";
}

std::string InfoText(int i) {
    // Three lines; the tool's line breaks are written as character references.
    const std::string year = std::to_string(2000 + i % 24);
    switch (i % 3) {
        case 0:
            return "App " + std::to_string(i) + " version 1." + std::to_string(i % 10) + "&#10;Copyright \xC2\xA9 " +
                   year +
                   "\xE2\x80\x93"
                   "2024 Maker " +
                   std::to_string(i % 89) + " Inc. All rights reserved.&#10;Portions \xC2\xA9 2005 Other Group";
        case 1:
            return "Copyright " + year + " Studio " + std::to_string(i % 71) + " Group&#10;Copyright " + year +
                   " Helper Labs, Copyright 2020 Third&#10;Built on a Tuesday";
        default:
            return "Created by Person " + std::to_string(i % 53) + "&#10;second line&#10;third line";
    }
}

std::string MakeDocument() {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist "
        "version=\"1.0\">\n<array>\n\t<dict>\n\t\t<key>_dataType</key>\n\t\t<string>SPApplicationsDataType</string>\n"
        "\t\t<key>_items</key>\n\t\t<array>\n";
    for (int i = 0; i < APPLICATIONS; ++i) {
        char date[32];
        std::snprintf(date, sizeof date, "20%02d-%02d-%02dT%02d:%02d:%02dZ", 10 + i % 14, 1 + i % 12, 1 + i % 28,
                      i % 24, i % 60, (i * 7) % 60);
        text +=
            "\t\t\t<dict>\n" + Entry("_name", "Application " + std::to_string(i) + " PRO") +
            Entry("arch_kind", "arch_arm_i64") + Entry("info", InfoText(i)) + Entry("lastModified", date, "date") +
            Entry("obtained_from", "identified_developer") +
            Entry("path", "/Applications/Application " + std::to_string(i) + (i % 50 == 0 ? " \"$x\"" : "") + ".app") +
            SignerChain(i) +
            (i % 10 == 9 ? "" : Entry("version", std::to_string(i % 17) + "." + std::to_string(i % 5))) +
            "\t\t\t</dict>\n";
    }
    return text + "\t\t</array>\n\t</dict>\n</array>\n</plist>\n";
}

std::string ReadFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void ParseStep(benchmark::State& state) {
    const std::string document = MakeDocument();
    for (auto _ : state) {
        std::vector<SoftwareRegisteredInfo> applications;
        SoftwareRegisteredSection::ParseApplications(document, applications);
        if (applications.size() != APPLICATIONS) state.SkipWithError("wrong number of records");
        benchmark::DoNotOptimize(applications.data());
    }
    state.SetItemsProcessed(state.iterations() * APPLICATIONS);
}
BENCHMARK(ParseStep)->Unit(benchmark::kMillisecond);

std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strncmp(argv[1], "--write=", 8) == 0) {
        std::ofstream(argv[1] + 8, std::ios::binary) << MakeDocument();
        return 0;
    }
    if (argc == 2 && (std::strncmp(argv[1], "--dump=", 7) == 0 || std::strncmp(argv[1], "--peak=", 7) == 0)) {
        const bool dump = argv[1][2] == 'd';
        const std::string document = ReadFile(argv[1] + 7);
        const auto start = std::chrono::steady_clock::now();
        std::vector<SoftwareRegisteredInfo> applications;
        SoftwareRegisteredSection::ParseApplications(document, applications);
        const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
        if (dump) {
            for (const auto& a : applications)
                std::cout << "[\"" << Escape(a.name) << "\",\"" << Escape(a.version) << "\","
                          << std::chrono::duration_cast<std::chrono::milliseconds>(a.date.time_since_epoch()).count()
                          << ",\"" << Escape(a.sourcePath) << "\",\"" << Escape(a.softwareKey) << "\",\""
                          << Escape(a.uninstallString) << "\",\"" << Escape(a.manufacturer) << "\"]\n";
        } else {
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            std::cout << "records " << applications.size() << " ms " << elapsed.count() << " peak_kib "
                      << usage.ru_maxrss << '\n';
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
