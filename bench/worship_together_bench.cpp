// Worship Together: a large song page read into ChordPro (the work its
// parsing worker does, target under 20 ms for 150 KB), and the site page
// reader's JSON of 200 hits turned into results (target under 5 ms).

#include <benchmark/benchmark.h>

#include <string>

#include "features/ug_import/data/repositories/worship_together_repository.hpp"
#include "features/ug_import/domain/parsers/worship_together_parser.hpp"

namespace bramet {
namespace {

// About 150 KB: a song page's head and navigation, then chord-pro lines of
// four segments each, with section names and chord-only lines among them.
std::string largeSongPage() {
    std::string page =
        "<!DOCTYPE html><html><head><meta charset='utf-8'><title>River Song - Sam Lowell | Worship Together</title>"
        "<meta property='cludo:worshipLeader' content='Sam Lowell'><meta property='cludo:originalKey' content='G'>"
        "</head><body><nav>";
    for (int i = 0; i < 200; ++i) page += "<a class='nav-link' href='/songs/song-" + std::to_string(i) + "/'>Song</a>";
    page += "</nav><h1 class='t-song-details__marquee__headline'>River Song</h1><span>BPM:</span><span>72</span>";
    const auto segment = [](const char* chord, const char* lyric) {
        return std::string("<span class='chord-pro-segment'><span class='chord-pro-note'>") + chord +
               "</span><span class='chord-pro-lyric'>" + lyric + "</span></span>";
    };
    for (int line = 0; page.size() < 150 * 1024; ++line) {
        page += "<div class='chord-pro-line'>";
        if (line % 12 == 0) {
            page += segment("", "Chorus");
        } else if (line % 7 == 0) {
            page += segment("Em7", "") + segment("G\\B", "&nbsp;");
        } else {
            page += segment("G", "Morning&nbsp;") + segment("D", "light on the ") + segment("Em", "water, ") +
                    segment("C", "carry me home");
        }
        page += "</div>";
    }
    return page + "</body></html>";
}

std::string twoHundredHits() {
    std::string json = "[";
    for (int i = 0; i < 200; ++i) {
        if (i) json += ",";
        json += R"({"url":"https://www.worshiptogether.com/songs/river-song-)" + std::to_string(i) +
                R"(/","title":"River Song )" + std::to_string(i) +
                R"(","heading":"River Song )" + std::to_string(i) + R"( - Sam Lowell, Dana Brooks"})";
    }
    return json + "]";
}

void BM_WorshipTogetherParseLargeSongPage(benchmark::State& state) {
    const std::string page = largeSongPage();
    for (auto _ : state) benchmark::DoNotOptimize(WorshipTogetherParser::parse(page));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_WorshipTogetherParseLargeSongPage)->Unit(benchmark::kMillisecond);

void BM_WorshipTogetherTwoHundredHits(benchmark::State& state) {
    const std::string json = twoHundredHits();
    for (auto _ : state) benchmark::DoNotOptimize(WorshipTogetherRepository::parseSearchResults(json));
}
BENCHMARK(BM_WorshipTogetherTwoHundredHits)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bramet
