// The web import's pure work: grouping a long result list (it runs on the
// main loop at every change) and reading a large song page (it runs on a
// worker, but a slow parse still keeps the user waiting).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "features/ug_import/domain/models/ug_import_records.hpp"
#include "features/ug_import/domain/parsers/accordi_spartiti_parser.hpp"

namespace bramet {
namespace {

std::vector<UGSearchResult> results(int count) {
    std::vector<UGSearchResult> out;
    for (int i = 0; i < count; ++i) {
        UGSearchResult r;
        // Five versions per song, as a popular search gives.
        r.title = " Song number " + std::to_string(i / 5) + " ";
        r.artistName = "Artist " + std::to_string(i / 15);
        r.type = i % 2 ? "Chords" : "Tabs";
        r.tabUrl = "https://example.invalid/tab/" + std::to_string(i);
        out.push_back(std::move(r));
    }
    return out;
}

void BM_GroupFiveHundredResults(benchmark::State& state) {
    const auto list = results(500);
    for (auto _ : state) benchmark::DoNotOptimize(UGGroupedResult::groupResults(list));
}
BENCHMARK(BM_GroupFiveHundredResults)->Unit(benchmark::kMicrosecond);

// About 200 KB: a song of 80 lines inside the markup a real page wraps it in.
std::string largeSongPage() {
    std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Lunga Accordi per Chitarra - "
                       "Autore</title></head><body><h1 id=\"post-title\">Lunga</h1><div id=\"category-name\">Autore"
                       "</div>";
    for (int i = 0; i < 1500; ++i) {
        html += "<div class=\"widget\"><a href=\"/accordi/x/y/z" + std::to_string(i) +
                "/\">Un altro brano</a><p>Testo di contorno della pagina.</p></div>\n";
    }
    html += "<pre><span class=\"chiave\">\n";
    for (int i = 0; i < 40; ++i) {
        html += "G        D        Em       C\nSotto il cielo di sera canto la vita nuova\n";
    }
    html += "</span></pre></body></html>";
    return html;
}

void BM_ParseLargeSongPage(benchmark::State& state) {
    const std::string page = largeSongPage();
    state.counters["bytes"] = static_cast<double>(page.size());
    for (auto _ : state) benchmark::DoNotOptimize(AccordiSpartitiParser::parse(page));
}
BENCHMARK(BM_ParseLargeSongPage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramet
