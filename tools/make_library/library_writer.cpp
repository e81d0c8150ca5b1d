/*
 * Stores a generated library in the app's database and draws the PDF files its scores need. PDFs
 * come first, because each score must hold its file's path before it is saved. Tags, collections,
 * scores and settings are saved through callbacks that a shared counter tracks, and the main
 * context is run until each stage has drained. Setlists, folders and deletions follow in one
 * blocking database job.
 */
#include "library_writer.hpp"

#include <cairo-pdf.h>
#include <cairo.h>
#include <glib.h>

#include <string>

#include "core/data/database/date_time_codec.hpp"
#include "core/utils/uuid.hpp"
#include "features/collections/data/sqlite_collection_repository.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "features/songs/data/sqlite_score_settings_repository.hpp"
#include "features/songs/data/sqlite_tag_repository.hpp"

namespace bramet::tools {

namespace {

// The size is in points, which makes an A4 page upright.
void writePdf(const std::filesystem::path& path, const std::string& title, int pages) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 595, 842);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    for (int page = 1; page <= pages; ++page) {
        cairo_set_font_size(cr, 24);
        cairo_move_to(cr, 60, 100);
        cairo_show_text(cr, title.c_str());
        // Only files of several pages show a number and end their pages here. A single page is put
        // out when the surface is finished on its last destroy.
        if (pages > 1) {
            std::string number = std::to_string(page) + " / " + std::to_string(pages);
            cairo_set_font_size(cr, 14);
            cairo_move_to(cr, 60, 800);
            cairo_show_text(cr, number.c_str());
            cairo_show_page(cr);
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// Runs the main context until `pending` reaches zero.
void waitFor(const int& pending) {
    while (pending > 0) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace

int writeLibrary(AppDatabase& database, GeneratedLibrary& library, const std::filesystem::path& folder,
                 const DateTime& now, std::ostream& errors) {
    int failures = 0;
    if (!library.pdfs.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder / "pdfs", error);
        for (auto& [index, file] : library.pdfs) {
            auto path = folder / "pdfs" / file;
            auto pages = library.pdfPages.find(index);
            // A PDF without an entry in pdfPages gets one page.
            writePdf(path, library.scores[index].title(), pages == library.pdfPages.end() ? 1 : pages->second);
            // Changes the caller's library: the bare file name becomes the path under folder, and
            // this is what saveScore stores later.
            library.scores[index] = library.scores[index].copyWith({.content = PdfContent{path.string(), std::nullopt}});
        }
    }

    SqliteTagRepository tags(database);
    SqliteScoreRepository scores(database);
    int pending = 0;
    // Holds references to local variables, so every save must be drained by waitFor before this
    // function returns. All failures are counted, but a message is printed only for the first one.
    // The counter goes up before each save call, so even an immediate callback leaves it balanced.
    auto done = [&](const auto& outcome) {
        --pending;
        if (!outcome.ok() && failures++ == 0) errors << "make_library: " << outcome.errorMessage() << "\n";
    };
    for (const auto& tag : library.tags) {
        ++pending;
        tags.saveTag(tag, done);
    }
    // Collections first: a song names its collection by uuid.
    SqliteCollectionRepository collections(database);
    for (const auto& collection : library.collections) {
        ++pending;
        collections.restoreCollection(collection, done);
    }
    // Tags and collections must be finished before the scores that carry their uuids are saved.
    waitFor(pending);
    for (const auto& score : library.scores) {
        ++pending;
        scores.saveScore(score, done);
    }
    // Settings belong to stored versions, so all scores have to be in first.
    waitFor(pending);
    SqliteScoreSettingsRepository settings(database);
    for (const auto& s : library.settings) {
        ++pending;
        settings.save(s, done);
    }
    waitFor(pending);
    // Setlists after their songs: each with its sets and breaks in one
    // transaction; then folders and deletions, which name them.
    try {
        // get() blocks until the job is done, which keeps the references captured by the lambda
        // alive, and rethrows its exception here.
        database
            .run([&library, &now](DatabaseSession& session) {
                const std::string stamp = dateTimeToSql(now);
                std::vector<std::string> setlists;
                for (const auto& setlist : library.setlists) {
                    // Adds uuids in the library's order, so setlists[i] belongs to
                    // library.setlists[i]; folders and deletions look them up by that index. The
                    // break is 900 seconds, or 15 minutes.
                    setlists.push_back(
                        SqliteSetlistRepository::createWithSetsIn(session, setlist.name, {}, setlist.sets, 900, now)
                            .uuid);
                }
                std::vector<std::string> folders;
                for (std::size_t f = 0; f < library.folders.size(); ++f) {
                    folders.push_back(newUuid());
                    session.execute("INSERT INTO setlist_tags (uuid, name, sort_order, created_at) VALUES (?, ?, ?, ?)",
                                    {folders.back(), library.folders[f].name, static_cast<std::int64_t>(f), stamp});
                    for (std::size_t setlist : library.folders[f].setlists) {
                        // The link table takes row ids, which the SELECT finds from the two uuids.
                        // OR IGNORE covers a setlist that the generator put into the same folder
                        // twice.
                        session.execute("INSERT OR IGNORE INTO setlist_tag_links (setlist_id, tag_id) SELECT l.id, t.id "
                                        "FROM setlists l, setlist_tags t WHERE l.uuid = ? AND t.uuid = ?",
                                        {setlists.at(setlist), folders.back()});
                    }
                }
                const auto& gone = library.deletions;
                auto softDelete = [&](const char* table, const std::string& uuid) {
                    // Rows stay in the table and only get a deletion time. The table name is
                    // joined into the text because SQL parameters can stand for values only; the
                    // callers below pass fixed names.
                    session.execute(std::string("UPDATE ") + table + " SET deleted_at = ? WHERE uuid = ?", {stamp, uuid});
                };
                for (const auto& uuid : gone.songs) softDelete("songs", uuid);
                for (const auto& uuid : gone.versions) softDelete("scores", uuid);
                for (const auto& uuid : gone.tags) softDelete("tags", uuid);
                for (std::size_t i : gone.setlists) softDelete("setlists", setlists.at(i));
                for (std::size_t i : gone.folders) softDelete("setlist_tags", folders.at(i));
            })
            .get();
    } catch (const std::exception& e) {
        // The whole job counts as one failure, however many setlists it held, and its message is
        // printed even after earlier errors.
        errors << "make_library: setlists: " << e.what() << "\n";
        ++failures;
    }
    return failures;
}

}  // namespace bramet::tools
