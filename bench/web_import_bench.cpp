// The web import's pure work: grouping a long result list (it runs on the
// main loop at every change) and reading a large song page (it runs on a
// worker, but a slow parse still keeps the user waiting). Classic Country's
// index is read once per run and searched at every pause in typing, both on
// workers: a search over 30,000 songs should take under 15 ms, reading and
// merging them under 150 ms, and a 100 KB Chordie page under 20 ms.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "features/ug_import/domain/models/ug_import_records.hpp"
#include "features/ug_import/domain/parsers/accordi_spartiti_parser.hpp"
#include "features/ug_import/domain/parsers/chordie_parser.hpp"
#include "features/ug_import/domain/utils/classic_country_index.hpp"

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

// 30,000 songs in the index's text form, titles and artists of a few words.
std::string countryIndexText(int count) {
    const char* words[] = {"River", "Road", "Blue", "Moon", "Heart", "Train", "Lonesome", "Mountain", "Home",
                           "Whiskey", "Angel", "Honky", "Tonk", "Old", "Rose", "Crème", "Brûlée", "Valley"};
    std::string text = "# classic-country-song-lyrics.com: pagina, titolo, artista\n";
    for (int i = 0; i < count; ++i) {
        const std::string title = std::string(words[i % 18]) + " " + words[(i / 18) % 18] + " " + words[(i / 7) % 18];
        text += "song_" + std::to_string(i) + "_lyrics_chords\t" + title + "\t" + words[(i / 3) % 18] + " Band\n";
    }
    return text;
}

void BM_ClassicCountryLoadThirtyThousand(benchmark::State& state) {
    const std::string shipped = countryIndexText(30000);
    const std::string additions = countryIndexText(300);
    for (auto _ : state) {
        ClassicCountryIndex index = ClassicCountryIndex::parse(shipped);
        index.addAll(ClassicCountryIndex::parse(additions));
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(BM_ClassicCountryLoadThirtyThousand)->Unit(benchmark::kMillisecond);

void BM_ClassicCountrySearchThirtyThousand(benchmark::State& state) {
    const ClassicCountryIndex index = ClassicCountryIndex::parse(countryIndexText(30000));
    const ClassicCountryIndex additions = ClassicCountryIndex::parse(countryIndexText(300));
    // "o" matches nearly every song: the ranking of thousands is the worst case.
    for (auto _ : state) {
        benchmark::DoNotOptimize(ClassicCountryIndex::search(index, additions, "o"));
        benchmark::DoNotOptimize(ClassicCountryIndex::search(index, additions, "river moon band"));
    }
}
BENCHMARK(BM_ClassicCountrySearchThirtyThousand)->Unit(benchmark::kMillisecond);

// About 100 KB: a song sheet of 120 lines inside the page a real site wraps it in.
std::string chordieSongPage() {
    std::string html = "<!DOCTYPE html><html><head><title>Long Song by Some Band · Chords</title></head><body>"
                       "<h1 class=\"song-reader-label\">Long Song</h1><a class=\"source-reader-artist-link\">Some Band"
                       "</a>";
    for (int i = 0; i < 1300; ++i) {
        html += "<div class=\"sidebar\"><a href=\"/source-songs/" + std::to_string(i) + "/\">Another song</a></div>\n";
    }
    html += "<div id=\"song-chart\"><section class=\"song-sheet\">\n";
    for (int i = 0; i < 120; ++i) {
        if (i % 10 == 0) html += "<div class=\"sheet-line kind-comment\"><span class=\"chord\">Cborus</span></div>\n";
        html += "<div class=\"sheet-line\"><span class=\"chord\">G</span>Down by the <span class=\"chord\">C</span>"
                "shady river <span class=\"chord\">D7</span>where the willows grow</div>\n";
        if (i % 30 == 0) html += "<div class=\"sheet-line kind-tab\"><pre> e|---0---|\n B|---1---|</pre></div>\n";
    }
    return html + "</section></div></body></html>";
}

void BM_ParseChordieSongPage(benchmark::State& state) {
    const std::string page = chordieSongPage();
    state.counters["bytes"] = static_cast<double>(page.size());
    for (auto _ : state) benchmark::DoNotOptimize(ChordieParser::parse(page));
}
BENCHMARK(BM_ParseChordieSongPage)->Unit(benchmark::kMillisecond);


}  // namespace
}  // namespace bramet
