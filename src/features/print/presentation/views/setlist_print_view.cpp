/*
 * Prints a setlist as one booklet. preparePrint walks the sorted items once and fills three
 * members: the printable songs, the pauses keyed by song position, and the titles left out. Each
 * render builds a Booklet from them on the calling thread, minus the skipped positions, and a
 * worker lays it out and merges in the pages of PDF scores. The song chooser changes only the
 * skipped set and asks the frame for a new render, so nothing is loaded again. Positions in the
 * song list are the shared key: pauses, skipped songs and layout keys all rely on them.
 */
#include "features/print/presentation/views/setlist_print_view.hpp"

#include <algorithm>
#include <mutex>

#include <gtkmm/button.h>

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/icon_button.hpp"
#include "core/providers/worker_task.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/app_routes.hpp"
#include "features/print/data/services/booklet_pdf_pages.hpp"
#include "features/print/domain/services/song_sheet_builder.hpp"
#include "features/print/presentation/print_texts.hpp"
#include "features/print/presentation/views/score_print_view.hpp"
#include "features/print/presentation/widgets/setlist_song_chooser.hpp"
#include "features/songs/domain/models/score_content.hpp"
#include "features/viewer/presentation/providers/viewer_providers.hpp"
#include "features/setlists/presentation/utils/setlist_labels.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

namespace {

// Merges read the score files the layout counted; one at a time, so a newer
// render never reads a file while an older one still copies from it.
std::mutex& mergeLock() {
    // A function-local static, so all renders in the process share one mutex, including those of
    // different print screens.
    static std::mutex lock;
    return lock;
}

// Text made only of whitespace becomes empty, which pauseLine relies on to detect a blank label.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\n\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\n\r");
    return text.substr(first, last - first + 1);
}

// Wraps the notifier's callback as an awaitable task. The callback holds a copy of the completer,
// which shares its result with the task returned here.
Task<ViewerSettings> settingsFor(ViewerSettingsNotifier& notifier, const std::string& key, const std::string& uuid) {
    Completer<ViewerSettings> done;
    notifier.settingsForSetlistItem(key, uuid, [done](ViewerSettings s) mutable { done.complete(std::move(s)); });
    return done.task();
}

}  // namespace

std::string setlistPrintLocation(const std::string& setlistUuid) { return "/print/setlist/" + setlistUuid; }

// A missing or blank label falls back to the translated word for a break. A label " Solo " without
// a duration gives "— Solo —"; with one, the formatted length follows in parentheses.
std::string pauseLine(const AppLocalizations& l10n, const SetlistItem& pause) {
    std::string label = pause.label ? trimmed(*pause.label) : std::string();
    if (label.empty()) label = pick(l10n, print_texts::kBreak);
    if (!pause.durationSec) return "\u2014 " + label + " \u2014";
    return "\u2014 " + label + " (" + formatPauseLength(*pause.durationSec) + ") \u2014";
}

// Locales other than Spanish and Italian get the English wording. Only 1 is singular, so 0 reads
// "0 songs".
std::string bookletSongCount(const AppLocalizations& l10n, int songs) {
    const std::string& locale = l10n.localeName();
    if (locale == "es") return songs == 1 ? "1 canción" : std::to_string(songs) + " canciones";
    if (locale == "it") return songs == 1 ? "1 brano" : std::to_string(songs) + " brani";
    return songs == 1 ? "1 song" : std::to_string(songs) + " songs";
}

SetlistPrintView::SetlistPrintView(ProviderScope& scope, SetlistPrintRequest request)
    : _scope(scope), _setlist(std::move(request.setlist)), _items(std::move(request.items)) {}

// Tells a suspended preparation or an open song chooser that this view must not be touched any
// more.
SetlistPrintView::~SetlistPrintView() { *_alive = false; }

Task<PrintOptions> SetlistPrintView::preparePrint(PrintOptions loaded) {
    // The local copy lives in the coroutine and stays readable after the view is destroyed. Every
    // wait below is followed by a check of it before a member is used.
    auto alive = _alive;
    // Preparation can run again after a failure, so the results of the earlier attempt are dropped
    // first.
    _songs.clear();
    _leftOut.clear();
    _pauses.clear();
    auto& settings = _scope.get(viewerSettingsProvider);
    std::vector<SetlistItem> items = _items;
    // Stable, so items with the same sortOrder keep the order in which they came.
    std::stable_sort(items.begin(), items.end(),
                     [](const SetlistItem& a, const SetlistItem& b) { return a.sortOrder < b.sortOrder; });

    // PDF scores are counted together on a worker, then put in their places.
    struct PdfSlot {
        // Index into `collected`, used to find the entry again once the counts arrive.
        std::size_t at;
        std::string path;
    };
    std::vector<PdfSlot> pdfs;
    // Optional entries let an unreadable PDF be emptied in place, without shifting the positions
    // that slots and pauses refer to.
    std::vector<std::optional<Song>> collected;
    for (const SetlistItem& item : items) {
        if (item.kind == SetlistItemKind::pause) {
            // The key is the number of songs collected so far, meaning the pause stands before the
            // song at that index. Of several pauses in a row, try_emplace keeps the first.
            _pauses.try_emplace(static_cast<int>(collected.size()), item);
            continue;
        }
        // A song item without a score is passed over and is not listed among the titles left out.
        if (item.kind != SetlistItemKind::song || !item.score) continue;
        auto score = std::make_shared<const Score>(*item.score);
        if (const auto* text = std::get_if<TextContent>(&score->content())) {
            auto asking = settingsFor(settings, "sl_" + _setlist.uuid + "_" + score->uuid(), score->uuid());
            ViewerSettings reading = co_await asking;
            if (!*alive) co_return loaded;
            SheetReading sheetReading = sheetReadingOf(reading);
            // The item's transposition is added to the viewer's, while its capo replaces the
            // viewer's: offset 2 with an item transposition of -1 gives 1. Both must be settled
            // before the diagrams load, since loadSheetDiagrams copies the capo from this reading.
            sheetReading.transposeOffset += item.transposition.value_or(0);
            if (item.capo) sheetReading.capo = *item.capo;
            auto loading = loadSheetDiagrams(_scope, sheetReading, alive);
            SheetDiagrams diagrams = co_await loading;
            if (!*alive) co_return loaded;
            // Tempo and duration set on the setlist item win over those of the score.
            collected.push_back(TextSong{score, text->rawChordPro, sheetReading, item.bpm ? item.bpm : score->bpm(),
                                         item.durationSec ? item.durationSec : score->durationSec(),
                                         std::move(diagrams), item.notes});
        } else if (const auto* pdf = std::get_if<PdfContent>(&score->content()); pdf && pdf->localFilePath) {
            // The slot is recorded before the push, so size() is still the index the entry is
            // about to get. Its page count of 0 is filled in after counting.
            pdfs.push_back({collected.size(), *pdf->localFilePath});
            collected.push_back(PdfBookletEntry{score->title(), score->artist(), *pdf->localFilePath, 0});
        } else if (pdf) {
            // A PDF score with no local file can't be printed; its title goes into the summary
            // instead.
            _leftOut.push_back(score->title());
        }
    }
    if (!pdfs.empty()) {
        std::vector<std::string> paths;
        for (const auto& slot : pdfs) paths.push_back(slot.path);
        // The worker gets its own copy of the paths and returns the counts in the same order, so
        // counts[i] belongs to pdfs[i].
        auto counting = runOnWorkerThread([paths] {
            std::vector<std::optional<int>> counts;
            for (const auto& path : paths) counts.push_back(BookletPdfPages::countPages(path));
            return counts;
        });
        const std::vector<std::optional<int>> counts = co_await counting;
        if (!*alive) co_return loaded;
        for (std::size_t i = 0; i < pdfs.size(); ++i) {
            auto& entry = std::get<PdfBookletEntry>(*collected[pdfs[i].at]);
            // A failed count and a count of zero are treated alike: the title is reported and the
            // entry emptied.
            if (counts[i] && *counts[i] > 0) {
                entry.pageCount = *counts[i];
            } else {
                _leftOut.push_back(entry.title);
                collected[pdfs[i].at].reset();
            }
        }
    }
    // The pauses were keyed by place among the collected songs; the unreadable scores leave now.
    std::map<int, SetlistItem> pauses;
    int kept = 0;
    auto pause = _pauses.begin();
    // Runs one step past the last song so that pauses at the very end are carried over too. With
    // songs A, B, C, B unreadable and a pause before C (key 2), only A has been kept when i
    // reaches 2, so the pause moves to key 1, which is C's new position.
    for (std::size_t i = 0; i <= collected.size(); ++i) {
        while (pause != _pauses.end() && pause->first == static_cast<int>(i)) {
            // Removing a song can bring two pauses to the same position; the earlier one stays.
            pauses.try_emplace(kept, pause->second);
            ++pause;
        }
        if (i < collected.size() && collected[i]) {
            _songs.push_back(std::move(*collected[i]));
            ++kept;
        }
    }
    _pauses = std::move(pauses);
    // Thrown only after all items were examined, so it means that not one song or readable PDF
    // remained.
    if (_songs.empty()) throw NothingToPrint(pick(_scope.get(appMessagesProvider).current(), print_texts::kNothingToPrint));

    // These switches apply to the whole booklet, so they come from the general viewer settings and
    // not from those of a single song.
    const ViewerSettings& now = settings.value();
    co_return loaded.copyWith({.showSectionHeaders = now.showSectionHeaders,
                               .showChords = now.showChords,
                               .showDiagrams = now.showChordDiagrams});
}

Booklet SetlistPrintView::booklet(const PrintOptions& options, const AppLocalizations& l10n) const {
    const SheetLabels labels = sheetLabels(l10n);
    Booklet booklet;
    booklet.title = _setlist.name;
    // Position of the last printed song, or -1 before the first, so the first search for pauses
    // starts at 0.
    int previous = -1;
    for (int k = 0; k < static_cast<int>(_songs.size()); ++k) {
        if (_skipped.contains(k)) continue;
        // Pauses at the places of skipped songs move on to the next printed one.
        const int entry = static_cast<int>(booklet.entries.size());
        // Looks for pauses after the previous printed song and up to this one, and takes the
        // first. With song 1 skipped and pauses at 1 and 2, song 2 becomes entry 1 and gets the
        // pause from 1. A pause behind the last printed song has no entry to precede and is not
        // added.
        for (auto pause = _pauses.lower_bound(previous + 1); pause != _pauses.end() && pause->first <= k; ++pause) {
            booklet.breaks.emplace(entry, pauseLine(l10n, pause->second));
            break;
        }
        previous = k;
        if (const auto* song = std::get_if<TextSong>(&_songs[k])) {
            SongSheetInput input;
            input.title = song->score->title();
            input.artist = song->score->artist();
            input.musicalKey = song->score->musicalKey();
            input.timeSignature = song->score->timeSignature();
            input.bpm = song->bpm;
            input.durationSec = song->durationSec;
            input.content = song->text;
            input.reading = song->reading;
            input.diagrams = song->diagrams;
            input.showChords = options.showChords;
            input.showDiagrams = options.showDiagrams;
            input.showSectionHeaders = options.showSectionHeaders;
            input.note = song->note;
            SongSheet sheet = SongSheetBuilder::build(input, labels);
            // A song's sheet depends on the song, the options and the language's labels.
            std::string key = std::to_string(k) + "\n" + l10n.localeName();
            // Braced initialisers are evaluated left to right, so title and subtitle are read
            // before the sheet is moved from. Changing the order of these fields would break that.
            booklet.entries.push_back(SheetBookletEntry{sheet.title, sheet.subtitle, std::move(sheet), std::move(key)});
        } else {
            booklet.entries.push_back(std::get<PdfBookletEntry>(_songs[k]));
        }
    }
    // Counted after the loop, so skipped songs are not included.
    booklet.labels.subtitle = bookletSongCount(l10n, static_cast<int>(booklet.entries.size()));
    return booklet;
}

Task<std::shared_ptr<const RenderedPdf>> SetlistPrintView::renderPdf(const PrintOptions& options,
                                                                     const std::shared_ptr<const PrintFonts>& fonts,
                                                                     const AppLocalizations& l10n) {
    // Built here, on the main thread: the shape data never goes to the worker.
    return runOnWorkerThread([booklet = booklet(options, l10n), options, fonts,
                              layouts = _songLayouts]() -> std::shared_ptr<const RenderedPdf> {
        // The first pass draws the song sheets and notes in `inserts` where pages of PDF scores
        // belong. Without such pages its result is already final and the merge lock is not needed.
        RenderedBooklet written = SongSheetPdf::renderBooklet(booklet, options, fonts, layouts);
        if (written.layout().inserts.empty()) return std::make_shared<const RenderedBooklet>(std::move(written));
        // Held until the function returns; the layout pass above runs outside it, so renders wait
        // for each other only while merging.
        std::lock_guard<std::mutex> one(mergeLock());
        MergedBooklet merged = BookletPdfPages::insert(written.bytes(), written.layout().inserts);
        std::vector<std::string> leftOut;
        // The merge reports files by path, but the summary names songs, so each path is traced
        // back to the first entry that uses it.
        for (const auto& path : merged.leftOut) {
            for (const auto& entry : booklet.entries)
                if (const auto* pdf = std::get_if<PdfBookletEntry>(&entry); pdf && pdf->path == path) {
                    leftOut.push_back(pdf->title);
                    break;
                }
        }
        return std::make_shared<const RenderedBooklet>(std::move(merged.bytes), written.layout(), std::move(leftOut));
    });
}

std::string SetlistPrintView::summaryOf(const RenderedPdf& rendered, const AppLocalizations& l10n) const {
    const auto* booklet = dynamic_cast<const RenderedBooklet*>(&rendered);
    if (!booklet) return {};
    std::string summary =
        l10n.print_booklet_summary(booklet->layout().songCount, static_cast<int>(booklet->layout().pages.size()));
    // Titles dropped during preparation come first, followed by those that this render's merge
    // could not include.
    std::vector<std::string> leftOut = _leftOut;
    leftOut.insert(leftOut.end(), booklet->leftOut().begin(), booklet->leftOut().end());
    if (!leftOut.empty()) {
        std::string names;
        for (const auto& title : leftOut) names += (names.empty() ? "" : ", ") + title;
        summary += "\n" + pick(l10n, print_texts::kLeftOut) + names;
    }
    return summary;
}

std::vector<Gtk::Widget*> SetlistPrintView::extraActions(bool) {
    const AppLocalizations& l10n = _scope.get(appMessagesProvider).current();
    _chooser = makeIconButton("print_choose_songs", "view-list-symbolic", pick(l10n, print_texts::kSongsToPrint),
                              [this] { chooseSongs(); });
    // Starts disabled; readyChanged enables it once there is something to choose from.
    _chooser->set_sensitive(false);
    return {_chooser};
}

void SetlistPrintView::readyChanged(bool ready) {
    _ready = ready;
    // Choosing makes sense only with two songs or more, counted before any are skipped.
    if (_chooser) _chooser->set_sensitive(ready && _songs.size() >= 2);
}

void SetlistPrintView::setSkipped(std::set<int> skipped) {
    _skipped = std::move(skipped);
    // The frame is attached after construction; without one the new choice is simply stored for
    // the next render.
    if (_preview) _preview->requestRender();
}

void SetlistPrintView::chooseSongs() {
    // Listed in the order of _songs, without leaving out skipped ones, so the chooser's positions
    // match those in _skipped.
    std::vector<ChooserSong> pairs;
    for (const Song& song : _songs) {
        if (const auto* text = std::get_if<TextSong>(&song)) pairs.emplace_back(text->score->title(), text->score->artist());
        else pairs.emplace_back(std::get<PdfBookletEntry>(song).title, std::get<PdfBookletEntry>(song).artist);
    }
    // The chooser may answer after this view is gone, so the callback carries its own copy of the
    // flag and tests it before using `this`.
    SetlistSongChooser::show(_scope, std::move(pairs), _skipped, [this, alive = _alive](std::set<int> skipped) {
        if (*alive) setSkipped(std::move(skipped));
    });
}

Gtk::Widget* buildSetlistPrintRoutePage(const RouteState& state, ProviderScope& scope) {
    std::any extra = scope.get(appRouterProvider).carriedExtra().of(state);
    const auto* request = std::any_cast<SetlistPrintRequest>(&extra);
    if (!request) return buildEmptyPage();
    auto view = std::make_unique<SetlistPrintView>(scope, *request);
    // Ownership moves into the page on the next line, yet the view must still be told about its
    // frame, which doesn't exist until the page is built. The plain pointer bridges that gap.
    auto* raw = view.get();
    Gtk::Widget* page = buildPrintPreviewPage(scope, std::move(view));
    raw->setPreview(dynamic_cast<PrintPreviewState*>(page));
    return page;
}

}  // namespace bramet
