// Reading the version manifest: the check parses it off the main loop, and
// it must stay well under a millisecond even with every distribution and
// notes in many languages.

#include <benchmark/benchmark.h>

#include <string>

#include "features/app_updates/domain/desktop_update_manifest.hpp"

namespace {

std::string manifestText() {
    std::string notes;
    for (const char* language : {"en", "es", "it", "de", "fr", "pt", "nl", "pl"}) {
        if (!notes.empty()) notes += ", ";
        notes += std::string("\"") + language +
                 "\": \"Setlists print with their notes; faster search in big libraries; the pedal page lists "
                 "every pedal it has seen.\"";
    }
    auto entry = [&](const char* file, int build) {
        return std::string(R"({"version": " 1.5.0 ", "build": )") + std::to_string(build) +
               R"(, "url": "https://dl.maker.example/)" + file + R"(", "notes": {)" + notes + "}}";
    };
    return "{\"windowsSetup\": " + entry("Bramet-Setup.exe", 58) + ", \"linuxAppImage\": " +
           entry("Bramet.AppImage", 58) + "}";
}

void BM_DesktopUpdateManifestParse(benchmark::State& state) {
    const std::string text = manifestText();
    for (auto _ : state) {
        auto manifest = bramet::DesktopUpdateManifest::parse(text, "maker.example");
        benchmark::DoNotOptimize(manifest.entryFor(bramet::DesktopDistribution::linuxAppImage));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DesktopUpdateManifestParse)->Unit(benchmark::kMicrosecond);

}  // namespace
