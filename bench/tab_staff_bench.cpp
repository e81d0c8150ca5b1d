/*
 * Times two stages of tab rendering apart: parsing the raw text lines into staves, and laying
 * those staves out and drawing them. Both benchmarks read the same fixed riff, and text widths
 * come from a formula rather than a font, so the drawing figure holds no text shaping.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "features/songs/domain/utils/tab/tab_staff_drawing.hpp"

// The viewer parses every tab block on each build of the sheet and draws
// each system once per painter: a riff of two six-string systems, 80 columns.

namespace {

const std::vector<std::string>& riff() {
    // Built on the first call and kept, so later iterations don't pay for it. The doubled
    // backslash is one character, so that row lines up with its neighbours once compiled.
    static const std::vector<std::string> k{
        "   1   &   2   &   3   &   4   &   1   &   2   &   3   &   4   &",
        "e|--7~~~~---7b9r7-|--10b-full----<7>-|--5h7--7p5--3-|--0--------------||",
        "B|--8/10----------|----------9r7-----|--------------|--1--------------||",
        "G|---------5h7----|--t9p5-x----------|--------------|--0--------------||",
        "D|--0-------------|--0---\\-----------|--------------|--2--------------||",
        "A|--0s2-----------|-------------(5)--|--------------|--3--------------||",
        "E|----------------|--3-let ring------|--------------|-----------------||",
        "",
        "e|--0--3--5--|--0--3--6--5--|--0--3--5--|--3--0--------||",
        "B|-----------|--------------|-----------|--------------||",
        "G|-----------|--------------|-----------|--------------||",
        "D|-----------|--------------|-----------|--------------||",
        "A|-----------|--------------|-----------|--------------||",
        "E|-----------|--------------|-----------|--------------||",
    };
    return k;
}

// Width grows with the byte count, whatever the kind: "10b" at size 10 gives 0.6 * 10 * 3 = 18.
double measure(std::string_view text, bramet::TabTextKind, double size) {
    return 0.6 * size * static_cast<double>(text.size());
}

void BM_TabParseBlock(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(bramet::TabStaff::parseBlock(riff()));
}
BENCHMARK(BM_TabParseBlock);

void BM_TabLayoutAndDraw(benchmark::State& state) {
    // Parsed before the loop so its cost stays out of the timing; the dereference needs the riff
    // to remain parseable.
    const auto staves = *bramet::TabStaff::parseBlock(riff());
    for (auto _ : state) {
        for (const auto& staff : staves) {
            const auto systems = bramet::tabSystems(staff, 40, 2);
            const auto stretches = bramet::tabStretches(systems, 7, 280, 266);
            for (std::size_t i = 0; i < systems.size(); ++i) {
                // The 7 is the same value given to tabStretches, so change both together; a
                // stretch of 1.5 makes it 10.5.
                benchmark::DoNotOptimize(bramet::drawTabSystem(staff, systems[i].start, systems[i].end,
                                                               {7 * stretches[i], 10}, measure, i == 0, 14));
            }
        }
    }
}
BENCHMARK(BM_TabLayoutAndDraw);

}  // namespace
