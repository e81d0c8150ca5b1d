// Writes a small SongBook Pro style backup for trying the import by hand:
// five songs (one a PDF, one with a listening link and a capo note), two
// folders, labels, two setlists and one song of a kind that cannot come in.
//
//   make_sbpbackup OUT.sbpbackup

#include <fstream>
#include <iostream>

#include "sbp_backup_writer.hpp"
#include "../tool_usage.hpp"

namespace {
// Shown for help and for a wrong number of arguments alike.
constexpr const char* kUsage = "usage: make_sbpbackup OUT.sbpbackup\n";
}  // namespace

int main(int argc, char** argv) {
    using nlohmann::json;
    namespace sbp = bramet::sbp;
    if (bramet::tools::askedForHelp(argc, argv)) return bramet::tools::printUsage(kUsage);
    // Exactly one argument is taken, the output path; anything else exits with 2 before a file is
    // touched.
    if (argc != 2) {
        std::cerr << kUsage;
        return 2;
    }
    // Drawn once and kept, because the same bytes are needed twice: their MD5 goes into song 3 and
    // they themselves go into the archive. A second drawing need not match the first byte for
    // byte.
    const std::string pdf = sbp::tinyPdf("Autumn Leaves");
    // Ids tie the parts together: `_folders` lists folder Ids and each `SongId` names a song, so
    // renumber them together. The songs differ on purpose. `_tags` is an array in song 1 but a
    // string holding JSON in song 2, and most optional fields appear in only one or two songs.
    // Song 5, with type 4, is the one that cannot come in, and no set uses it. The second set has
    // neither a date nor `Order` values, so its songs have only their place in the array.
    const json data{
        {"folders", json::array({json{{"Id", 1}, {"Name", "Gigs"}}, json{{"Id", 2}, {"Name", "Practice"}}})},
        {"songs",
         json::array({
             json{{"Id", 1},
                  {"name", "Wonderwall"},
                  {"author", "Oasis"},
                  {"type", 1},
                  {"content", "{title: Wonderwall}\n[Em7]Today is [G]gonna be the day\n"
                              "Listen: https://www.youtube.com/watch?v=bx1Bh8ZvH84 capo 2"},
                  {"_tags", json::array({"Rock", "90s"})},
                  {"_folders", json::array({1})},
                  {"TempoInt", 87},
                  {"ModifiedDateTime", "2025-11-02T18:30:00Z"}},
             json{{"Id", 2},
                  {"name", "Let It Be"},
                  {"author", "The Beatles"},
                  {"type", 1},
                  {"content", "{key: C}\n[C]When I find myself in [G]times of trouble"},
                  {"KeyShift", 2},
                  {"_tags", "[\"Classics\"]"},
                  {"_folders", json::array({1, 2})}},
             json{{"Id", 3},
                  {"name", "Autumn Leaves"},
                  {"author", "Joseph Kosma"},
                  {"type", 2},
                  {"content", "Autumn Leaves.pdf"},
                  {"hash", sbp::md5Hex(pdf)},
                  {"_folders", json::array({2})}},
             json{{"Id", 4},
                  {"name", "Hallelujah"},
                  {"author", "Leonard Cohen"},
                  {"type", 1},
                  {"content", "[C]I heard there was a [Am]secret chord"},
                  {"Capo", 5},
                  {"timeSig", "6/8"},
                  {"Duration", 280}},
             json{{"Id", 5}, {"name", "Old slides"}, {"type", 4}, {"content", "slides"}},
             json{{"Id", 6}, {"name", "Yesterday"}, {"author", "The Beatles"}, {"type", 1}, {"content", "[F]Yesterday"}},
         })},
        {"sets",
         json::array({
             json{{"details", {{"Id", 1}, {"name", "Friday gig"}, {"date", "2026-01-16T21:00:00Z"}}},
                  {"contents", json::array({json{{"SongId", 1}, {"Order", 0}}, json{{"SongId", 2}, {"Order", 1}},
                                            json{{"SongId", 4}, {"Order", 2}, {"keyOfset", -2}}})}},
             json{{"details", {{"Id", 2}, {"name", "Jazz practice"}}},
                  {"contents", json::array({json{{"SongId", 3}}, json{{"SongId", 6}}})}},
         })},
    };
    // Binary mode keeps the bytes as built, since a translated line break would shift the zip
    // offsets. An existing file is replaced.
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    // The PDF sits under "pdf/", while song 3 names it without that folder. `true` adds the MD5 of
    // the data file text as an entry of its own.
    out << sbp::backup(sbp::dataFileText(data), true, {{"pdf/Autumn Leaves.pdf", pdf}});
    // A failed open leaves the stream in the same state as a failed write, so the open needs no
    // test of its own.
    if (!out) {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
