/*
 * Fills a bottom sheet with four action cards for one setlist and runs the action behind each.
 * Print and lyrics work straight from the entries captured at opening, while the ChordPro zip and
 * the transfer file run as coroutines that write on a worker, close the sheet and then hand the
 * file over. The sheet can be closed while a write runs, so those coroutines hold shared services
 * and reach the widget only through a callback guarded by _alive. _busy keeps a second action from
 * starting during a write.
 */
#include "features/setlists/presentation/widgets/setlist_share_bottom_sheet.hpp"

#include <gtkmm/clipboard.h>
#include <gtkmm/spinner.h>

#include "core/data/services/file_hand_off.hpp"
#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/bottom_sheet_action_card.hpp"
#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/keep_provider_scope.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/progress_ring.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/worker_task.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/router.hpp"
#include "core/theme/app_colors.hpp"
#include "core/theme/theme_css.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/error_text.hpp"
#include "features/backup/application/backup_service_provider.hpp"
#include "features/backup/application/chordpro_export_service_provider.hpp"
#include "features/backup/data/services/zip_backup_service.hpp"
#include "features/backup/domain/services/chordpro_export_service.hpp"
#include "features/print/presentation/views/setlist_print_view.hpp"
#include "features/songs/domain/utils/chordpro/lyrics_text.hpp"
#include "features/song/presentation/share/score_share_bottom_sheet.hpp"
#include "features/song/presentation/share/score_share_export.hpp"
#include "features/viewer/presentation/versions/version_display.hpp"
#include "features/viewer/presentation/layout/section_labels.hpp"
#include "features/setlists/presentation/widgets/setlist_share_texts.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

namespace {

// What an export uses after the sheet has closed: shared, so a late answer
// never reaches a gone holder.
struct ExportServices {
    std::shared_ptr<FileChooser> chooser;
    std::shared_ptr<SnackBarHost> snackBars;
    std::shared_ptr<TimerSource> timers;
    std::shared_ptr<AppMessages> messages;
    std::shared_ptr<AnalyticsService> analytics;
};

// Takes a share of each service while the sheet still has its scope, so that the result can travel
// into a coroutine without holding a reference to the scope.
ExportServices exportServicesOf(ProviderScope& scope) {
    return {.chooser = scope.share(shareFileChooserProvider),
            .snackBars = scope.share(snackBarHostProvider),
            .timers = scope.share(timerSourceProvider),
            .messages = scope.share(appMessagesProvider),
            .analytics = analyticsOf(&scope)};
}

// The language is read when the bar is shown, not when the export began, so a late answer follows
// a change made in between.
void tellShare(const ExportServices& s, const TriText& text) {
    showAutoSnackBar(*s.snackBars, *s.timers, SnackBar{.text = pick(s.messages->current(), text)});
}

// The action name goes to the log only; the user sees the translated prefix followed by the
// error's own text.
void showSetlistShareError(const ExportServices& s, const std::exception_ptr& error, std::string_view action) {
    const std::string what = errorText(error);
    AppLogger::error(std::string(action) + " failed: " + what, "Share");
    showAutoSnackBar(*s.snackBars, *s.timers,
                     SnackBar{.text = pick(s.messages->current(), setlist_share_texts::kErrorPrefix) + what});
}

// The one test for a song with text: entries of another kind, songs without a score and content
// without ChordPro text give null. hasChordPro and copyLyrics both rely on it, so the lyrics card
// is enabled exactly when there is at least one song to copy. The pointer is borrowed, so use it
// while the item lives.
const std::string* shareTextOf(const SetlistItem& item) {
    if (item.kind != SetlistItemKind::song || !item.score) return nullptr;
    return chordProTextOf(item.score->content());
}

// `idle` is told to leave the busy state when the sheet is still there.
Task<> writeChordProZip(ExportServices s, std::shared_ptr<ChordProExportService> exporter, std::string setlistUuid,
                        VersionNames names, SheetRef<bool> sheet, std::function<void()> idle) {
    // The parameters are taken by value because they must stay valid in the coroutine's frame
    // across each co_await, when the caller has long returned. One catch covers both the write and
    // the hand-off.
    try {
        // The lambda owns copies of everything it uses, the exporter included, so the worker does
        // not depend on the sheet or on this frame.
        auto written = runOnWorkerThread(
            [exporter, setlistUuid, names] { return exporter->exportSetlist(setlistUuid, names); });
        ChordProExportResult result = co_await written;
        // The sheet closes as soon as the write is over, before the result is looked at: the
        // save-as step and the empty-zip message both come after it.
        sheet->close(true);
        // Both counts must be zero for this exit. With textCount 0 and pdfCount 2 the zip still
        // goes out, although the card itself needs a song with text to be enabled.
        if (result.textCount == 0 && result.pdfCount == 0) {
            // The songs went, or their files, since the sheet opened.
            tellShare(s, setlist_share_texts::kNoTextSongs);
            co_return;
        }
        // Counted once a zip with content exists and before the user answers the save-as step, so
        // the count does not depend on that answer.
        featureUsed(*s.analytics, AppFeature::exportChordpro);
        auto handed = handOffFile(*s.chooser, result.path, "application/zip");
        co_await handed;
    } catch (...) {
        // Only a failure before the close has cards to wake up again. When the hand-off fails the
        // sheet is already closed, and the snack bar alone tells of it.
        if (sheet->isOpen()) idle();
        showSetlistShareError(s, std::current_exception(), "The setlist's ChordPro zip");
    }
}

// Follows the same course as writeChordProZip, but has no empty case and reports no feature use.
// The backup service gets only the uuid, not the entries the sheet was opened with.
Task<> writeTransferFile(ExportServices s, std::shared_ptr<ZipBackupService> backups, std::string setlistUuid,
                         SheetRef<bool> sheet, std::function<void()> idle) {
    try {
        auto written = runOnWorkerThread([backups, setlistUuid] { return backups->exportSetlist(setlistUuid); });
        BackupResult result = co_await written;
        sheet->close(true);
        auto handed = handOffFile(*s.chooser, result.path, "application/octet-stream");
        co_await handed;
    } catch (...) {
        if (sheet->isOpen()) idle();
        showSetlistShareError(s, std::current_exception(), "The setlist's transfer file");
    }
}

Gdk::RGBA setlistAccent(color::Argb argb) { return Gdk::RGBA(ThemeCss::cssColor(argb)); }

}  // namespace

// The builder captures items and setlist by reference and moves them into the widget, so it relies
// on being run once, before this function returns.
Pending<std::optional<bool>> SetlistShareBottomSheet::show(ProviderScope& scope, std::vector<SetlistItem> items,
                                                           Setlist setlist) {
    return showBrametBottomSheet<bool>(scope, [&](ProviderScope& inner, SheetRef<bool> sheet) -> Gtk::Widget& {
        return *Gtk::make_managed<SetlistShareBottomSheet>(inner, sheet, std::move(items), std::move(setlist));
    });
}

SetlistShareBottomSheet::SetlistShareBottomSheet(ProviderScope& scope, SheetRef<bool> sheet,
                                                 std::vector<SetlistItem> items, Setlist setlist)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      _scope(scope),
      _sheet(std::move(sheet)),
      _items(std::move(items)),
      _setlist(std::move(setlist)) {
    set_name("setlist_share_sheet");
    const AppLocalizations& l = scope.get(appMessagesProvider).current();
    // Without a theme the cards take the light colours and no ink.
    const std::shared_ptr<const ThemeData> theme = scope.get(themeDataProvider).get();
    const Brightness brightness = theme && theme->isDark() ? Brightness::dark : Brightness::light;
    const bool ink = theme && theme->ink.enabled;
    // Both answers are worked out once, as _items does not change after construction. They decide
    // the subtitles and which cards can be tapped.
    const bool printable = hasPrintable();
    const bool chordPro = hasChordPro();

    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    // Builds one card and appends it, so the order of the calls below is the order on screen. A
    // card that is not enabled gets an empty tap handler, and its subtitle says why.
    auto addCard = [&](const char* key, const char* icon, int palette, const TriText& title, const TriText& subtitle,
                       bool enabled, void (SetlistShareBottomSheet::*action)()) {
        const PaletteColors colors = AppColors::getPaletteColors(palette, brightness, ink, TagColorStyle::pastel);
        std::function<void()> onTap;
        if (enabled) onTap = [this, action] { (this->*action)(); };
        auto* card = Gtk::make_managed<BrametBottomSheetActionCard>(BrametBottomSheetActionCard::Parts{
            .iconName = icon,
            .title = pick(l, title),
            .subtitle = pick(l, subtitle),
            .accentBackground = setlistAccent(colors.first),
            .accentForeground = setlistAccent(colors.second),
            .onTap = std::move(onTap),
        });
        card->set_name(key);
        column->pack_start(*card, Gtk::PACK_SHRINK);
        // The flag is stored beside the card so that setBusy(false) does not wake a card that had
        // nothing to do from the start.
        _cards.emplace_back(card, enabled);
    };
    // Print accepts PDFs as well as text, the next two cards need text. A setlist holding only
    // local PDFs can therefore be printed but offers neither ChordPro nor lyrics.
    addCard("setlist_share_print", "document-print-symbolic", 0, setlist_share_texts::kPrintTitle,
            printable ? setlist_share_texts::kPrintText : setlist_share_texts::kNothingToPrint, printable, &SetlistShareBottomSheet::openPrint);
    addCard("setlist_share_chordpro", "text-x-generic-symbolic", 5, setlist_share_texts::kChordProTitle,
            chordPro ? setlist_share_texts::kChordProText : setlist_share_texts::kNoTextSongs, chordPro, &SetlistShareBottomSheet::shareChordPro);
    addCard("setlist_share_lyrics", "edit-copy-symbolic", 9, setlist_share_texts::kLyricsTitle,
            chordPro ? setlist_share_texts::kLyricsText : setlist_share_texts::kNoTextSongs, chordPro, &SetlistShareBottomSheet::copyLyrics);
    // Enabled whatever the setlist holds, which is why shareBrametFile checks nothing but _busy.
    addCard("setlist_share_bramet", "package-x-generic-symbolic", 3, setlist_share_texts::kTransferTitle, setlist_share_texts::kTransferText, true,
            &SetlistShareBottomSheet::shareBrametFile);

    _spinner = Gtk::make_managed<ProgressRing>();
    _spinner->set_name("setlist_share_progress");
    _spinner->set_size_request(24, 24);
    _spinner->set_halign(Gtk::ALIGN_CENTER);
    _spinner->set_margin_top(8);
    // Its room is kept while idle (an idle ring draws nothing): the sheet
    // keeps its height when a write starts.
    column->pack_start(*_spinner, Gtk::PACK_SHRINK);

    auto* frame = Gtk::make_managed<BrametBottomSheetFrame>(
        l, BrametBottomSheetFrame::Parts{.title = pick(l, setlist_share_texts::kTitle), .body = column});
    pack_start(*frame, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

// The callbacks given to running writes share this flag; once it is false they leave the destroyed
// widget alone. A plain bool is enough because it is read and written on the main thread.
SetlistShareBottomSheet::~SetlistShareBottomSheet() { *_alive = false; }

bool SetlistShareBottomSheet::hasChordPro() const {
    return std::any_of(_items.begin(), _items.end(), [](const SetlistItem& item) { return shareTextOf(item) != nullptr; });
}

// A PDF counts only with a non-empty local path; one whose file path is missing does not make the
// setlist printable.
bool SetlistShareBottomSheet::hasPrintable() const {
    return std::any_of(_items.begin(), _items.end(), [](const SetlistItem& item) {
        if (shareTextOf(item)) return true;
        if (item.kind != SetlistItemKind::song || !item.score) return false;
        const auto* pdf = std::get_if<PdfContent>(&item.score->content());
        return pdf && pdf->localFilePath && !pdf->localFilePath->empty();
    });
}

// The single place that changes _busy after construction, so flag, cards and ring stay in step. On
// setBusy(false) a card stored with true becomes sensitive again, and one stored with false stays
// off.
void SetlistShareBottomSheet::setBusy(bool busy) {
    _busy = busy;
    for (auto [card, enabled] : _cards) card->set_sensitive(enabled && !busy);
    if (busy) {
        _spinner->start();
    } else {
        _spinner->stop();
    }
}

void SetlistShareBottomSheet::openPrint() {
    // The check is repeated here because the method is public and can be called without going
    // through a card.
    if (_busy || !hasPrintable()) return;
    // The scope outlives this sheet; the sheet goes before the page comes.
    Router& router = _scope.get(appRouterProvider);
    // Request and location are copied out of the members before the close, since closing may end
    // this widget. After close only locals and the router are used.
    SetlistPrintRequest request{_setlist, _items};
    const std::string location = setlistPrintLocation(_setlist.uuid);
    _sheet->close(true);
    router.push(location, std::move(request));
}

void SetlistShareBottomSheet::shareChordPro() {
    if (_busy || !hasChordPro()) return;
    // Set before the write is started, so that an early failure calling idle has the last word.
    setBusy(true);
    // The version names are fetched here, on the main thread and in the current language; the
    // worker only receives a copy.
    writeChordProZip(exportServicesOf(_scope), _scope.share(chordProExportServiceProvider), _setlist.uuid,
                     versionNames(_scope.get(appMessagesProvider).current()), _sheet,
                     [this, alive = _alive] {
                         // The callback can outlive the sheet, so it looks at its own share of the
                         // flag before it touches the widget.
                         if (*alive) setBusy(false);
                     });
}

void SetlistShareBottomSheet::copyLyrics() {
    if (_busy || !hasChordPro()) return;
    // Taken before the sheet closes, because the snack bar at the end still needs them.
    const auto services = exportServicesOf(_scope);
    const auto& l10n = services.messages->current();
    const SectionLanguage language = sectionLanguageFor(l10n.localeName());
    std::vector<SetlistLyricsItem> songs;
    // Keeps the setlist's order and skips entries without text. A song that is listed twice is
    // copied twice.
    for (const auto& item : _items) {
        if (const std::string* text = shareTextOf(item)) songs.push_back({copiedLyricsText(*text, language), item.score->title()});
    }
    // The whole text is composed before the close, while _items is certain to exist.
    const std::string lyrics = setlistLyricsText(songs);
    _sheet->close(true);
    // The clipboard holds the text once set_text returns: the bar follows it.
    Gtk::Clipboard::get()->set_text(lyrics);
    tellShare(services, setlist_share_texts::kLyricsCopied);
}

void SetlistShareBottomSheet::shareBrametFile() {
    if (_busy) return;
    setBusy(true);
    writeTransferFile(exportServicesOf(_scope), _scope.share(backupServiceProvider), _setlist.uuid, _sheet,
                      [this, alive = _alive] {
                          if (*alive) setBusy(false);
                      });
}

}  // namespace bramet
