// The Ultimate Guitar markup converter runs on a worker for every fetched
// song: a long sheet must convert quickly, and a hostile single line must not
// make any pass backtrack for seconds.

#include <benchmark/benchmark.h>

#include <string>

#include "features/ug_import/domain/parsers/ug_page_data.hpp"
#include "features/ug_import/domain/parsers/ug_to_chordpro_parser.hpp"

namespace bramet {
namespace {

// About 60 KB: verses of tagged chords over lyrics, fingerings, bars, notes
// and six-string staves.
std::string longSheet() {
    std::string sheet = "Capo 2\nChords: [ch]G[/ch] 320003 [ch]C[/ch] x32010\n\n";
    for (int i = 0; sheet.size() < 60'000; ++i) {
        sheet += "[Verse " + std::to_string(i) + "]\n";
        sheet += "[ch]G[/ch]       [ch]C[/ch]        ([ch]D[/ch])\n";
        sheet += "Walking down the road tonight (organ solo)\n";
        sheet += "| [ch]Em[/ch] | [ch]C[/ch] | x2\n\n";
        sheet += "[tab]E|-----0---|\nA|---2-----|\nD|-2-------|\nG|---------|\nB|---------|\ne|---------| x3[/tab]\n\n";
        sheet += "[ch]Am[/ch]    [ch]F[/ch]  NC\nHel -- lo there my friend\n(x2)\n\n";
    }
    return sheet;
}

void BM_ConvertSixtyKilobyteSheet(benchmark::State& state) {
    const std::string sheet = longSheet();
    for (auto _ : state) benchmark::DoNotOptimize(UGToChordProParser::parse(sheet));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sheet.size()));
}
BENCHMARK(BM_ConvertSixtyKilobyteSheet)->Unit(benchmark::kMillisecond);

// Two megabytes without a line feed, mixing the characters the patterns look
// for: brackets, parentheses, bars, blanks, dashes and chord names.
void BM_ConvertTwoMegabyteLine(benchmark::State& state) {
    const std::string piece = "[ch]G[/ch] (la  [x | e|-- N.C  ((x2 [Am] -- ";
    std::string line;
    while (line.size() < 2'000'000) line += piece;
    for (auto _ : state) benchmark::DoNotOptimize(UGToChordProParser::parse(line));
}
BENCHMARK(BM_ConvertTwoMegabyteLine)->Unit(benchmark::kMillisecond);

// A search page of 500 hits as the site publishes it, read on the worker.
void BM_ParseFiveHundredResultSearchPage(benchmark::State& state) {
    std::string results;
    for (int i = 0; i < 500; ++i) {
        if (i) results += ",";
        results += R"({"id":)" + std::to_string(i) + R"(,"type":")" + (i % 3 ? "Chords" : "Tabs") +
                   R"(","song_name":"Song )" + std::to_string(i / 4) + R"(","artist_name":"Artist )" +
                   std::to_string(i / 20) + R"(","version":)" + std::to_string(i % 4 + 1) +
                   R"(,"version_description":"A description of this version","rating":4.5,"votes":)" +
                   std::to_string(i * 7) + R"(,"recording":{"is_acoustic":0},"tonality_name":"G",)"
                   R"("difficulty":"novice","part":"","tab_url":"https://tabs.ultimate-guitar.com/tab/a/b-)" +
                   std::to_string(i) + "\"}";
    }
    const std::string page = R"({"store":{"page":{"data":{"results":[)" + results + "]}}}}";
    for (auto _ : state) benchmark::DoNotOptimize(UgPageData::parseSearchResults(page));
}
BENCHMARK(BM_ParseFiveHundredResultSearchPage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramet
