// make_library: writes a library into a data folder, for trying the app and
// for benchmarks. Not part of the app.
//
//   make_library --data-dir DIR [--songs N] [--versions K] [--tags T] [--links] [--pdf-every N] [--collections C] [--seed S]
//                [--durations] [--setlists N] [--entries K] [--folders F] [--delete-every N]
//   make_library --data-dir DIR --demo
//
// The folder gets "bramet.sqlite" (created or upgraded as the app would)
// and, with PDFs, "pdfs/". Run the app on it with BRAMET_DATA_DIR=DIR.

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "core/data/database/app_database.hpp"
#include "library_generator.hpp"
#include "library_writer.hpp"
#include "../tool_usage.hpp"

namespace {

using namespace bramet;

constexpr const char* kUsage =
    "usage: make_library --data-dir DIR [--songs N] [--versions K] [--tags T] [--links]"
    " [--pdf-every N] [--collections C] [--seed S]\n"
    "                    [--durations] [--setlists N] [--entries K] [--folders F] [--delete-every N]\n"
    "       make_library --data-dir DIR --demo\n";

int usage() {
    std::cerr << kUsage;
    return 2;
}

bool readInt(const char* text, int& out) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (!end || *end || value < 0 || value > 1'000'000) return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (bramet::tools::askedForHelp(argc, argv)) return bramet::tools::printUsage(kUsage);
    tools::GeneratorOptions options;
    std::filesystem::path folder;
    bool demo = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--data-dir" && hasValue) {
            folder = argv[++i];
        } else if (arg == "--songs" && hasValue) {
            if (!readInt(argv[++i], options.songs)) return usage();
        } else if (arg == "--versions" && hasValue) {
            if (!readInt(argv[++i], options.versionsPerSong)) return usage();
        } else if (arg == "--tags" && hasValue) {
            if (!readInt(argv[++i], options.tags)) return usage();
        } else if (arg == "--pdf-every" && hasValue) {
            if (!readInt(argv[++i], options.pdfEvery)) return usage();
        } else if (arg == "--collections" && hasValue) {
            if (!readInt(argv[++i], options.collections) || options.collections < 1) return usage();
        } else if (arg == "--seed" && hasValue) {
            int seed = 0;
            if (!readInt(argv[++i], seed)) return usage();
            options.seed = static_cast<std::uint32_t>(seed);
        } else if (arg == "--setlists" && hasValue) {
            if (!readInt(argv[++i], options.setlists)) return usage();
        } else if (arg == "--entries" && hasValue) {
            if (!readInt(argv[++i], options.setlistEntries) || options.setlistEntries < 1) return usage();
        } else if (arg == "--folders" && hasValue) {
            if (!readInt(argv[++i], options.folders)) return usage();
        } else if (arg == "--delete-every" && hasValue) {
            if (!readInt(argv[++i], options.deleteEvery)) return usage();
        } else if (arg == "--durations") {
            options.durations = true;
        } else if (arg == "--links") {
            options.links = true;
        } else if (arg == "--demo") {
            demo = true;
        } else {
            return usage();
        }
    }
    if (folder.empty()) return usage();

    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::cerr << "make_library: cannot create " << folder << ": " << error.message() << "\n";
        return 1;
    }
    folder = std::filesystem::absolute(folder);
    auto library = demo ? tools::demoLibrary() : tools::generateLibrary(options);
    AppDatabase database(openDatabaseConnection(folder));
    const int failures = tools::writeLibrary(database, library, folder, DateTime::nowLocal(), std::cerr);
    if (failures > 0) {
        std::cerr << "make_library: " << failures << " writes failed\n";
        return 1;
    }
    std::cout << "make_library: wrote " << library.scores.size() << " versions and " << library.tags.size()
              << " tags and " << library.setlists.size() << " setlists into " << (folder / "bramet.sqlite").string() << "\n";
    return 0;
}
