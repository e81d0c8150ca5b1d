// make_library: writes a library into a data folder, for trying the app and
// for benchmarks. Not part of the app.
//
//   make_library --data-dir DIR [--songs N] [--versions K] [--tags T] [--links] [--pdf-every N] [--collections C] [--seed S]
//                [--durations] [--setlists N] [--entries K]
//   make_library --data-dir DIR --demo
//
// The folder gets "bramet.sqlite" (created or upgraded as the app would)
// and, with PDFs, "pdfs/". Run the app on it with BRAMET_DATA_DIR=DIR.

#include <cairo-pdf.h>
#include <cairo.h>
#include <glib.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "core/data/database/app_database.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "features/songs/data/sqlite_score_settings_repository.hpp"
#include "features/collections/data/sqlite_collection_repository.hpp"
#include "features/songs/data/sqlite_tag_repository.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"
#include "library_generator.hpp"
#include "../tool_usage.hpp"

namespace {

using namespace bramet;

// One text serves both help and mistakes, so a new option needs a branch in main's loop and a
// mention here.
constexpr const char* kUsage =
    "usage: make_library --data-dir DIR [--songs N] [--versions K] [--tags T] [--links]"
    " [--pdf-every N] [--collections C] [--seed S]\n"
    "                    [--durations] [--setlists N] [--entries K]\n"
    "       make_library --data-dir DIR --demo\n";

int usage() {
    std::cerr << kUsage;
    return 2;
}

// Reads a whole number from 0 to 1,000,000 and leaves `out` untouched when it refuses, so a
// default survives a bad value. The whole argument has to be a number: "12" passes, while "12x"
// stops at the x and fails.
bool readInt(const char* text, int& out) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    // strtol clamps a number too big for a long to LONG_MAX, which the upper limit then refuses,
    // so errno needs no look. The limit also keeps the cast to int lossless.
    if (!end || *end || value < 0 || value > 1'000'000) return false;
    out = static_cast<int>(value);
    return true;
}

// Draws `title` at the top of each A4 page (595 by 842 points) and overwrites a file already at
// `path`.
void writePdf(const std::filesystem::path& path, const std::string& title, int pages) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 595, 842);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    for (int page = 1; page <= pages; ++page) {
        cairo_set_font_size(cr, 24);
        cairo_move_to(cr, 60, 100);
        cairo_show_text(cr, title.c_str());
        // Only longer files get page numbers, such as "1 / 40" near the foot, and an explicit
        // show_page to start the next page. A single page needs none, because finishing the
        // surface emits the page still in progress.
        if (pages > 1) {
            std::string number = std::to_string(page) + " / " + std::to_string(pages);
            cairo_set_font_size(cr, 14);
            cairo_move_to(cr, 60, 800);
            cairo_show_text(cr, number.c_str());
            cairo_show_page(cr);
        }
    }
    // The context goes before its surface. Dropping the last reference to the surface finishes the
    // PDF and writes its end, so the file is complete only after the next call.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// Runs the main context until `pending` reaches zero.
void waitFor(const int& pending) {
    while (pending > 0) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace

// Reads the options, builds the library in memory, draws its PDFs, then writes rows in order of
// dependence: tags and collections, scores, reading settings, setlists. Exits with 2 for a wrong
// command line, 1 for a failed folder or write, and 0 otherwise.
int main(int argc, char** argv) {
    if (bramet::tools::askedForHelp(argc, argv)) return bramet::tools::printUsage(kUsage);
    tools::GeneratorOptions options;
    std::filesystem::path folder;
    bool demo = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // An option that needs a value but comes last matches none of the value branches and ends
        // in the usage text, so argv[++i] stays in range.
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
            // readInt fills an int while the seed is a std::uint32_t, hence the detour. The value
            // cannot be negative, so the cast keeps it.
            int seed = 0;
            if (!readInt(argv[++i], seed)) return usage();
            options.seed = static_cast<std::uint32_t>(seed);
        } else if (arg == "--setlists" && hasValue) {
            if (!readInt(argv[++i], options.setlists)) return usage();
        } else if (arg == "--entries" && hasValue) {
            if (!readInt(argv[++i], options.setlistEntries) || options.setlistEntries < 1) return usage();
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
    // The PDF paths built below are stored with the scores. Making the folder absolute first keeps
    // them independent of the directory this tool was started in.
    folder = std::filesystem::absolute(folder);
    // With --demo the generator options are still parsed and checked but have no effect on the
    // library.
    auto library = demo ? tools::demoLibrary() : tools::generateLibrary(options);
    if (!library.pdfs.empty()) {
        std::filesystem::create_directories(folder / "pdfs", error);
        // Each pair holds a position in library.scores and a bare file name. Scores must therefore
        // not be reordered or removed between generating the library and this loop.
        for (auto& [index, file] : library.pdfs) {
            auto path = folder / "pdfs" / file;
            // Page counts are kept only for some PDFs; a position without one gets a single page.
            auto pages = library.pdfPages.find(index);
            writePdf(path, library.scores[index].title(), pages == library.pdfPages.end() ? 1 : pages->second);
            // Swaps the content for one that names the full path of the file just drawn. This has
            // to happen before the scores are saved below.
            library.scores[index] = library.scores[index].copyWith({.content = PdfContent{path.string(), std::nullopt}});
        }
    }

    AppDatabase database(openDatabaseConnection(folder));
    SqliteTagRepository tags(database);
    SqliteScoreRepository scores(database);
    // Writes still unanswered. `done` holds this and `failures` by reference, so both have to
    // outlive every callback; the waitFor calls see to that.
    int pending = 0;
    int failures = 0;
    // Shared by all repositories, hence the generic parameter. It counts down for failures too,
    // otherwise one failed write would leave waitFor looping for good.
    auto done = [&](const auto& outcome) {
        --pending;
        // Only the first failure is printed, the rest are just counted: with thousands of songs,
        // one cause could otherwise fill the terminal.
        if (!outcome.ok() && failures++ == 0) std::cerr << "make_library: " << outcome.errorMessage() << "\n";
    };
    for (const auto& tag : library.tags) {
        // Counted before the call, so the sum is right whether the callback runs at once or later
        // from the main context.
        ++pending;
        tags.saveTag(tag, done);
    }
    // Collections first: a song names its collection by uuid.
    SqliteCollectionRepository collections(database);
    for (const auto& collection : library.collections) {
        ++pending;
        collections.restoreCollection(collection, done);
    }
    // Tags and collections have to be answered before the first song goes out, since songs refer
    // to them.
    waitFor(pending);
    for (const auto& score : library.scores) {
        ++pending;
        scores.saveScore(score, done);
    }
    // Settings name a score by its uuid, so the scores are waited for first.
    waitFor(pending);
    SqliteScoreSettingsRepository settings(database);
    for (const auto& s : library.settings) {
        ++pending;
        settings.save(s, done);
    }
    waitFor(pending);
    // Setlists after their songs: each with its sets and breaks in one transaction.
    try {
        // Runs outside the pending count: get() blocks until the work is over and rethrows what it
        // threw, which the catch below turns into a failure.
        database
            .run([&library](DatabaseSession& session) {
                // Taken once, so all setlists carry the same time.
                const auto now = DateTime::nowLocal();
                for (const auto& setlist : library.setlists) {
                    SqliteSetlistRepository::createWithSetsIn(session, setlist.name, {}, setlist.sets, 900, now);
                }
            })
            .get();
    } catch (const std::exception& e) {
        // An exception ends the loop over the setlists, so it counts as one failure however many
        // setlists were left.
        std::cerr << "make_library: setlists: " << e.what() << "\n";
        ++failures;
    }
    if (failures > 0) {
        std::cerr << "make_library: " << failures << " writes failed\n";
        return 1;
    }
    std::cout << "make_library: wrote " << library.scores.size() << " versions and " << library.tags.size()
              << " tags and " << library.setlists.size() << " setlists into " << (folder / "bramet.sqlite").string() << "\n";
    return 0;
}
