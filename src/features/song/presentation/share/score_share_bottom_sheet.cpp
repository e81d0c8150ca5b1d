/*
 * Builds the song's share sheet and runs what its cards start. show() gathers the services into
 * one ShareServices value, and the card callbacks copy it, so an action can go on after the sheet
 * and its widgets are gone. The content decides the cards: ChordPro text gets print, file and
 * lyrics; a PDF with a local path gets print and a ChordPro card without an action; other content,
 * or a null score, gets that inactive card alone. The two file actions are coroutines that do
 * their disk work on a worker thread and turn exceptions into a snack bar.
 */
#include "features/song/presentation/share/score_share_bottom_sheet.hpp"

#include <gtkmm/box.h>
#include <gtkmm/clipboard.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/data/services/file_hand_off.hpp"
#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/bottom_sheet_action_card.hpp"
#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/keep_provider_scope.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/worker_task.hpp"
#include "core/services/file_chooser_provider.hpp"
#include "core/theme/app_colors.hpp"
#include "core/theme/theme_css.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/error_text.hpp"
#include "features/songs/data/score_settings_repository.hpp"
#include "features/song/presentation/share/score_printing.hpp"
#include "features/song/presentation/share/score_share_export.hpp"
#include "features/song/presentation/share/score_share_texts.hpp"
#include "features/viewer/presentation/layout/section_labels.hpp"
#include "features/viewer/presentation/providers/viewer_providers.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

// Resolves to the same chooser as importFileChooserProvider. Being a provider of its own, it can
// be overridden for the share sheet alone.
const Provider<FileChooser> shareFileChooserProvider{
    "shareFileChooser", [](ProviderScope& scope) { return scope.share(importFileChooserProvider); }};

namespace {

// What the actions use after the sheet has closed: shared, so a late answer
// never reaches a gone holder.
struct ShareServices {
    std::shared_ptr<ScorePrinting> printing;
    std::shared_ptr<FileChooser> chooser;
    std::shared_ptr<ScoreSettingsRepository> settings;
    std::shared_ptr<SnackBarHost> snackBars;
    std::shared_ptr<TimerSource> timers;
    std::shared_ptr<AppMessages> messages;
    // Read when the print card is tapped, not when the sheet opens.
    std::shared_ptr<ViewerSettingsNotifier> viewer;
    std::shared_ptr<AnalyticsService> analytics;
};

// `action` goes into the log line only; the user sees the localized prefix followed by the error's
// own text.
void showShareError(const ShareServices& s, const std::exception_ptr& error, std::string_view action) {
    const std::string what = errorText(error);
    AppLogger::error(std::string(action) + " failed: " + what, "Share");
    showAutoSnackBar(*s.snackBars, *s.timers, SnackBar{.text = pick(s.messages->current(), score_share_texts::kErrorPrefix) + what});
}

// Turns the repository's callback into a task that can be awaited. The callback holds its own copy
// of the completer, because the answer may come after this function has returned. A score without
// stored settings is a success with an empty optional; only a failed read makes the task throw.
Task<std::optional<ScoreSettings>> storedSettings(ScoreSettingsRepository& repository, const std::string& uuid) {
    Completer<std::optional<ScoreSettings>> done;
    repository.getByScoreId(uuid, [done](Outcome<std::optional<ScoreSettings>> read) mutable {
        if (read.ok()) done.complete(read.value());
        else done.fail(read.error());
    });
    return done.task();
}

// The parameters are taken by value so that the coroutine frame owns them: the card's callback,
// whose captures they come from, need not live through the awaits. The caller drops the task, so
// errors have to be shown here rather than thrown on.
Task<> printPdfFile(ShareServices s, std::string path, std::string title) {
    try {
        // Read first: a missing or unreadable file is told before any dialog opens.
        auto read = runOnWorkerThread([path] {
            std::ifstream in(path, std::ios::binary);
            if (!in) throw std::runtime_error("cannot read " + path);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (in.bad()) throw std::runtime_error("cannot read " + path);
            // The bytes stay on the worker and go with this lambda; printPdf below is given the
            // path, not the content.
            return bytes.size();
        });
        co_await read;
        auto printed = s.printing->printPdf(path, title, std::nullopt);
        co_await printed;
    } catch (...) {
        showShareError(s, std::current_exception(), "Printing the PDF");
    }
}

// Reads the stored settings, builds the text, writes it to a private temporary file and then
// offers that file through the chooser. The sheet stays open while the file is made and closes
// just before the hand-off, so the two are not shown on top of each other.
Task<> shareChordProFile(ShareServices s, std::shared_ptr<const Score> score, SheetRef<bool> sheet) {
    try {
        auto read = storedSettings(*s.settings, score->uuid());
        std::optional<ScoreSettings> stored = co_await read;
        std::string text = chordProExportText(*score, stored);
        std::string name = chordProExportFileName(score->title(), score->artist());
        // Text and name are finished before the worker starts. It gets its own strings and touches
        // the file system, not the score or the settings.
        auto written = runOnWorkerThread([text = std::move(text), name] {
            return writePrivateFile(privateTemporaryFolder(), name, text);
        });
        std::filesystem::path path = co_await written;
        // Counted once the file exists, so a hand-off that then fails still counts as a use.
        featureUsed(*s.analytics, AppFeature::exportChordpro);
        sheet->dismiss();
        auto handed = handOffFile(*s.chooser, path, "text/plain");
        co_await handed;
    } catch (...) {
        // A failure before the hand-off finds the sheet still open, and it has to close before the
        // error is shown. After a failed hand-off this call repeats the dismiss above.
        sheet->dismiss();
        showShareError(s, std::current_exception(), "Sharing the ChordPro file");
    }
}

// `chordPro` is the text the card captured when the sheet was built. The section labels follow the
// app's language at the time of the tap, found through its locale name.
void copyLyrics(const ShareServices& s, const std::string& chordPro, const SheetRef<bool>& sheet) {
    const auto& l10n = s.messages->current();
    const std::string lyrics = copiedLyricsText(chordPro, sectionLanguageFor(l10n.localeName()));
    sheet->dismiss();
    // The clipboard holds the text once set_text returns: the bar follows it.
    Gtk::Clipboard::get()->set_text(lyrics);
    showAutoSnackBar(*s.snackBars, *s.timers, SnackBar{.text = pick(l10n, score_share_texts::kLyricsCopied)});
}

// Goes through the CSS form of the colour, which Gdk::RGBA parses.
Gdk::RGBA accent(color::Argb argb) { return Gdk::RGBA(ThemeCss::cssColor(argb)); }

}  // namespace

Pending<std::optional<bool>> ScoreShareBottomSheet::show(ProviderScope& scope, std::shared_ptr<const Score> score) {
    ShareServices services{
        .printing = scope.share(scorePrintingProvider),
        .chooser = scope.share(shareFileChooserProvider),
        .settings = scope.share(scoreSettingsRepositoryProvider),
        .snackBars = scope.share(snackBarHostProvider),
        .timers = scope.share(timerSourceProvider),
        .messages = scope.share(appMessagesProvider),
        .viewer = scope.share(viewerSettingsProvider),
        .analytics = analyticsOf(&scope),
    };
    const std::shared_ptr<const ThemeData> theme = scope.get(themeDataProvider).get();
    // Without a theme the cards fall back to light colours with ink off.
    const Brightness brightness = theme && theme->isDark() ? Brightness::dark : Brightness::light;
    const bool ink = theme && theme->ink.enabled;
    // The builder borrows this function's locals by reference, so it has to run before show()
    // returns. The card actions run later and therefore capture copies.
    return showBrametBottomSheet<bool>(scope, [&](ProviderScope&, SheetRef<bool> sheet) -> Gtk::Widget& {
        const AppLocalizations& l = services.messages->current();
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        // Cards appear in the order of the addCard calls. `key` becomes the widget name by which a
        // card can be found, and `palette` selects the colour pair: first for the background,
        // second for the foreground.
        auto addCard = [&](const char* key, const char* icon, int palette, const TriText& title,
                           const TriText& subtitle, std::function<void()> action) {
            const PaletteColors colors = AppColors::getPaletteColors(palette, brightness, ink, TagColorStyle::pastel);
            auto* card = Gtk::make_managed<BrametBottomSheetActionCard>(BrametBottomSheetActionCard::Parts{
                .iconName = icon,
                .title = pick(l, title),
                .subtitle = pick(l, subtitle),
                .accentBackground = accent(colors.first),
                .accentForeground = accent(colors.second),
                .onTap = std::move(action),
            });
            card->set_name(key);
            column->pack_start(*card, Gtk::PACK_SHRINK);
        };
        // Both pointers lead into the score's own content and are valid only while the score
        // lives. The actions copy the text or path out of them instead of keeping the pointer.
        const std::string* chordPro = score ? chordProTextOf(score->content()) : nullptr;
        const auto* pdf = score ? std::get_if<PdfContent>(&score->content()) : nullptr;
        if (chordPro) {
            addCard("score_share_print", "document-print-symbolic", 0, score_share_texts::kPrintTitle, score_share_texts::kPrintText,
                    [services, score, text = *chordPro, sheet] {
                        // The reading of this moment; later changes do not reach the print view.
                        ScorePrintRequest request{score, text, services.viewer->value()};
                        // The request is complete before the sheet goes, so nothing is read from
                        // the sheet afterwards.
                        sheet->dismiss();
                        services.printing->openPrintView(std::move(request));
                    });
        } else if (pdf && pdf->localFilePath) {
            // A PDF without a local file has nothing to print and gets no print card.
            addCard("score_share_print", "document-print-symbolic", 0, score_share_texts::kPrintTitle, score_share_texts::kPrintPdf,
                    [services, path = *pdf->localFilePath, title = score->title(), sheet] {
                        sheet->dismiss();
                        printPdfFile(services, path, title);
                    });
        }
        // This card is added for every score. Without ChordPro text it gets an empty function as
        // its action and a subtitle that tells why.
        addCard("score_share_chordpro", "text-x-generic-symbolic", 5, score_share_texts::kChordProTitle,
                chordPro ? score_share_texts::kChordProText : score_share_texts::kChordProOther,
                chordPro ? std::function<void()>([services, score, sheet] { shareChordProFile(services, score, sheet); })
                         : std::function<void()>());
        if (chordPro) {
            addCard("score_share_lyrics", "edit-copy-symbolic", 9, score_share_texts::kLyricsTitle, score_share_texts::kLyricsText,
                    [services, text = *chordPro, sheet] { copyLyrics(services, text, sheet); });
        }
        auto* frame = Gtk::make_managed<BrametBottomSheetFrame>(
            l, BrametBottomSheetFrame::Parts{.title = pick(l, score_share_texts::kTitle), .body = column});
        frame->set_name("score_share_sheet");
        // GTK 3 widgets start hidden, so the frame and the cards packed into it have to be shown
        // explicitly.
        frame->show_all();
        return *frame;
    });
}

}  // namespace bramet
