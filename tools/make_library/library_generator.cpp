/*
 * Builds song libraries in memory as plain values, without writing a file or touching a database.
 * generateLibrary works in dependency order: collections and tags first, then songs with their
 * versions, then setlists, folders and deletions that refer back to them by uuid or by position.
 * One random generator is threaded through all of it, so an added or dropped draw shifts every
 * later choice. Since PDFs, folders and deletions store vector positions, the finished vectors
 * must not be reordered.
 */
#include "library_generator.hpp"
#include "viewer_demo_songs.hpp"

#include <array>
#include <chrono>
#include <random>

#include <fmt/format.h>

#include "core/utils/uuid.hpp"

namespace bramet::tools {

namespace {

constexpr std::array kWords{"River", "Morning", "Lantern", "Harbour", "Winter", "Copper", "Meadow", "Signal",
                            "Paper", "Orchard", "Silver", "Thunder", "Quiet", "Northern", "Golden", "Hollow"};
constexpr std::array kArtists{"The Weathervanes", "Ada Marlow", "North Pier", "Los Faroles", "I Girasoli",
                              "Juniper Lane", "Tomas Reyes", "The Low Tides"};
constexpr std::array kKeys{"C", "G", "D", "A", "E", "F", "Bb", "Am", "Em", "Dm"};
constexpr std::array kProgressions{"[C]Walk the [G]line and [Am]hold the [F]light",
                                   "[G]Down by the [D]water [Em]where the [C]lanterns glow",
                                   "[Am]Every [F]morning [C]starts a[G]gain",
                                   "[D]Copper roofs and [A]quiet [Bm]streets [G]below"};

// Doubled braces are fmt's escape for a single one; the plain strings appended later need none.
// Each call draws six random numbers, four for the verse and two for the chorus.
std::string chordPro(const std::string& title, const std::string& artist, const std::string& key, std::mt19937& rng) {
    std::string text = fmt::format("{{title: {}}}\n{{artist: {}}}\n{{key: {}}}\n\n{{start_of_verse}}\n", title,
                                   artist, key);
    for (int line = 0; line < 4; ++line) text += std::string(kProgressions[rng() % kProgressions.size()]) + "\n";
    text += "{end_of_verse}\n\n{start_of_chorus}\n";
    for (int line = 0; line < 2; ++line) text += std::string(kProgressions[rng() % kProgressions.size()]) + "\n";
    text += "{end_of_chorus}\n";
    return text;
}

// Without a fixed options.now the clock is read on each call, so two stamps with the same offset
// can differ slightly.
Score::TimePoint stamp(const GeneratorOptions& options, int minutesAgo) {
    return options.now.value_or(std::chrono::system_clock::now()) - std::chrono::minutes(minutesAgo);
}

}  // namespace

GeneratedLibrary generateLibrary(const GeneratorOptions& options) {
    std::mt19937 rng(options.seed);
    GeneratedLibrary out;
    // Starts at 1 because position 0 is left to the default collection, which is not in the list:
    // collections = 4 makes three. Those with c = 2, 5, 8 and so on are numbered.
    for (int c = 1; c < options.collections; ++c) {
        out.collections.emplace_back(Collection::Fields{.uuid = newUuid(),
                                                        .name = fmt::format("{} songbook", kWords[c % kWords.size()]),
                                                        .numbered = c % 3 == 2,
                                                        .position = c,
                                                        .createdAt = stamp(options, 0),
                                                        .updatedAt = stamp(options, 0)});
    }
    for (int t = 0; t < options.tags; ++t) {
        // The running number keeps names apart once the words repeat: tag 0 is River 1 and tag 16
        // is River 17. The last value cycles from 0 to 11.
        out.tags.push_back(Tag{newUuid(), fmt::format("{} {}", kWords[t % kWords.size()], t + 1), t % 12});
    }
    for (int i = 0; i < options.songs; ++i) {
        std::string title = fmt::format("{} {} {}", kWords[rng() % kWords.size()], kWords[rng() % kWords.size()], i + 1);
        std::string artist = kArtists[rng() % kArtists.size()];
        std::string songUuid = newUuid();
        std::vector<std::string> tagIds;
        if (!out.tags.empty()) {
            tagIds.push_back(out.tags[i % out.tags.size()].uuid);
            // Every fourth song gets the next tag as well. With a single tag both indexes would be
            // 0 and the song would carry the same tag twice, hence the size check.
            if (i % 4 == 0 && out.tags.size() > 1) tagIds.push_back(out.tags[(i + 1) % out.tags.size()].uuid);
        }
        std::vector<ScoreMediaLink> links;
        if (options.links && i % 3 == 0) {
            links.push_back(ScoreMediaLink{ScoreMediaKind::youtube, "https://www.youtube.com/watch?v=demo" +
                                                                        std::to_string(i),
                                           std::nullopt, 0});
        }
        // A count of zero or less still gives each song one version.
        for (int v = 0; v < std::max(1, options.versionsPerSong); ++v) {
            std::string key = kKeys[rng() % kKeys.size()];
            Score::Fields f;
            // The first version shares its uuid with the song and gets no label; later ones have
            // their own uuid and a label. The setlist and deletion steps below tell first versions
            // by the missing label.
            f.uuid = v == 0 ? songUuid : newUuid();
            f.songUuid = songUuid;
            if (v > 0) f.versionLabel = fmt::format("Version {}", v + 1);
            f.title = title;
            f.artist = artist;
            f.musicalKey = key;
            f.bpm = 70 + static_cast<int>(rng() % 90);
            // The remainder runs from 0 to 210, giving 150 to 360 seconds. The number is drawn
            // only when durations are on, so switching them on changes the later random picks too.
            if (options.durations) f.durationSec = 150 + static_cast<int>(rng() % 211);
            f.tagIds = tagIds;
            // Songs go round the collections in turn, with 0 meaning the default one. The list
            // leaves that one out, so collection 1 is found at index 0.
            const int collection = options.collections > 1 ? i % options.collections : 0;
            if (collection > 0) {
                f.collectionUuid = out.collections[static_cast<std::size_t>(collection - 1)].uuid();
                if (out.collections[static_cast<std::size_t>(collection - 1)].numbered()) {
                    // Counts songs within their collection: with four collections, the numbered
                    // one at c = 2 gets songs 2, 6 and 10, which become 1, 2 and 3. All versions
                    // of a song share the number.
                    f.bookletNumber = std::to_string(i / options.collections + 1);
                }
            }
            f.mediaLinks = links;
            // Each song is a minute older than the one before it, which gives lists sorted by date
            // a clear order.
            f.createdAt = f.updatedAt = stamp(options, i);
            bool pdf = options.pdfEvery > 0 && v == 0 && i % options.pdfEvery == 0;
            if (pdf) {
                std::string file = f.uuid + ".pdf";
                // The size is read before the score is appended, so it is the index this score is
                // about to get. It must stay ahead of the emplace_back below.
                out.pdfs.emplace_back(out.scores.size(), file);
                f.content = PdfContent{file, std::nullopt};  // made absolute once written
            } else {
                f.content = TextContent{chordPro(title, artist, key, rng)};
            }
            out.scores.emplace_back(std::move(f));
        }
    }
    // Setlists draw from the first version of every song, spread round the library.
    std::vector<std::string> firsts;
    for (const auto& score : out.scores) {
        if (!score.versionLabel()) firsts.push_back(score.uuid());
    }
    // The check for an empty list also guards the remainder below, which would otherwise divide by
    // zero.
    for (int n = 0; n < options.setlists && !firsts.empty(); ++n) {
        GeneratedSetlist setlist{fmt::format("Setlist {}", n + 1), {{}}};
        for (int e = 0; e < options.setlistEntries; ++e) {
            // A new set opens before entries 10, 20 and so on, so 30 entries make three sets of
            // ten. The setlist starts with one empty set, which keeps back() valid for entry 0.
            // Songs are drawn with repetition.
            if (e > 0 && e % 10 == 0) setlist.sets.emplace_back();
            setlist.sets.back().push_back(firsts[rng() % firsts.size()]);
        }
        out.setlists.push_back(std::move(setlist));
    }
    for (int f = 0; f < options.folders; ++f) {
        out.folders.push_back(GeneratedFolder{fmt::format("{} folder {}", kWords[f % kWords.size()], f + 1), {}});
    }
    for (std::size_t n = 0; n < out.setlists.size() && !out.folders.empty(); ++n) {
        out.folders[rng() % out.folders.size()].setlists.push_back(n);
        // Setlists 4, 9, 14 and so on get a second draw, which may land on the same folder again.
        if (n % 5 == 4) out.folders[rng() % out.folders.size()].setlists.push_back(n);
    }
    if (options.deleteEvery > 0) {
        const auto every = static_cast<std::size_t>(options.deleteEvery);
        // Offsets apart, so that a deleted song is not always the one whose
        // version or tag is deleted too.
        for (std::size_t i = 0; i < out.scores.size(); ++i) {
            if (out.scores[i].versionLabel()) {
                // Here i counts scores, not songs. With deleteEvery = 10 and two versions per
                // song, first versions sit at even indexes and extra ones at odd, so songs go at
                // 0, 10, 20 and extra versions at 5, 15, 25.
                if (i % every == every / 2) out.deletions.versions.push_back(out.scores[i].uuid());
            } else if (i % every == 0) {
                out.deletions.songs.push_back(out.scores[i].songUuid());
            }
        }
        for (std::size_t i = 1; i < out.tags.size(); i += every) out.deletions.tags.push_back(out.tags[i].uuid);
        for (std::size_t i = 1; i < out.setlists.size(); i += every) out.deletions.setlists.push_back(i);
        for (std::size_t i = 0; i < out.folders.size(); i += every) out.deletions.folders.push_back(i);
    }
    return out;
}

// Song texts are fixed; only uuids and times change from call to call.
GeneratedLibrary demoLibrary() {
    struct Demo {
        const char* title;
        const char* artist;
        const char* key;
        const char* body;
    };
    const std::array<Demo, 5> demos{{
        {"Lantern on the Harbour", "North Pier", "G",
         "{start_of_verse}\n[G]Lantern on the [D]harbour, [Em]burning through the [C]night\n"
         "[G]Every boat comes [D]home to [C]follow the [G]light\n{end_of_verse}\n\n{start_of_chorus}\n"
         "[C]Shine, [G]shine, [D]lantern of [Em]mine\n[C]Bring them [D]home in [G]time\n{end_of_chorus}\n"},
        {"Copper Morning", "Ada Marlow", "D",
         "{start_of_verse}\n[D]Copper morning, [A]kettle on the [Bm]stove\n[G]Radio is [D]humming the "
         "[A]songs we used to know\n{end_of_verse}\n"},
        {"Girasoli", "I Girasoli", "Am",
         "{start_of_verse}\n[Am]Girasoli [F]sotto il [C]sole [G]d'estate\n[Am]Tutte le [F]strade [E]portano a "
         "[Am]te\n{end_of_verse}\n"},
        {"Faroles", "Los Faroles", "Em",
         "{start_of_verse}\n[Em]Faroles en la [C]calle, [G]luces de [D]ayer\n[Em]Canto mientras [C]baja [B7]el "
         "atardecer\n{end_of_verse}\n"},
        {"Low Tide Waltz", "The Low Tides", "C",
         "{time: 3/4}\n{start_of_verse}\n[C]Low tide, [F]slow tide, [C]walk with me [G]now\n[C]Shells in our "
         "[F]pockets, [G]salt on our [C]brow\n{end_of_verse}\n"},
    }};
    GeneratedLibrary out;
    out.tags.push_back(Tag{newUuid(), "Favourites", 4});
    int i = 0;
    for (const auto& d : demos) {
        Score::Fields f;
        f.uuid = newUuid();
        f.title = d.title;
        f.artist = d.artist;
        f.musicalKey = d.key;
        if (i % 2 == 0) f.tagIds = {out.tags.front().uuid};
        f.durationSec = 180 + 25 * i;
        // The body goes in as an argument, so fmt does not parse its braces as placeholders.
        f.content = TextContent{fmt::format("{{title: {}}}\n{{artist: {}}}\n{{key: {}}}\n\n{}", d.title, d.artist,
                                            d.key, d.body)};
        // This also advances the loop's counter, so it must come after the tag and duration lines
        // that use i. The five songs are stamped one to five minutes ago.
        f.createdAt = f.updatedAt = stamp(GeneratorOptions{}, ++i);
        out.scores.emplace_back(std::move(f));
    }
    addViewerDemoSongs(out);
    // Two sets of two songs, picked by index, which counts on the five songs above still being the
    // first in scores. Faroles, at index 3, is left out.
    out.setlists.push_back({"Friday at the harbour",
                            {{out.scores[0].uuid(), out.scores[1].uuid()}, {out.scores[2].uuid(), out.scores[4].uuid()}}});
    return out;
}

}  // namespace bramet::tools
