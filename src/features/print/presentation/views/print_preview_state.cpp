/*
 * Runs the print preview from stored options to a printed or shared PDF. Preparation loads options
 * and fonts and lets the view adjust the options; then each render produces a PDF that the pages
 * show. _phase, _options, _pending and _lastRendered are the shared state, and refresh() derives
 * the widgets from them, so it has to run after they change. Printing and sharing wait for the
 * newest started render and write it to a temporary file on a worker. Asynchronous steps check the
 * shared _alive flag before touching the widget again.
 */
#include "features/print/presentation/views/print_preview_state.hpp"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "core/data/services/file_hand_off.hpp"
#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/faded_scroll_view.hpp"
#include "core/presentation/widgets/floating_island.hpp"
#include "core/presentation/widgets/icon_button.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/screen_css.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/worker_task.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/keys.hpp"
#include "features/print/presentation/print_texts.hpp"
#include "features/print/presentation/providers/print_providers.hpp"
#include "features/print/presentation/widgets/print_options_sheet.hpp"
#include "features/print/presentation/widgets/print_preview_pages.hpp"
#include "features/songs/domain/serializers/chordpro_serializer.hpp"
#include "features/song/presentation/share/score_printing.hpp"
#include "features/song/presentation/share/score_share_bottom_sheet.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

namespace {

constexpr std::string_view kPrintPreviewStateTag = "Print";

constexpr const char* kPrintPreviewStateCss = R"css(
.print-screen { background-color: @surface_container_low; }
.print-summary { background-color: @surface_container; border: 1px solid alpha(@outline_variant, 0.6);
  border-radius: 999px; padding: 6px 14px; box-shadow: 0 1px 2px alpha(@shadow, 0.2); font-size: smaller; }
.print-print-button { min-height: 52px; border-radius: 999px; padding: 0 24px; font-weight: bold; }
)css";

// Hands the region lookup a reader of environment variables. Unset variables come back as none,
// and values are copied out of the environment's storage.
std::optional<std::string> systemRegion() {
    return paperRegionOfEnvironment([](std::string_view name) -> std::optional<std::string> {
        const char* value = g_getenv(std::string(name).c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    });
}

}  // namespace

// Made on first use and kept for the rest of the run. The lock is needed because workers call this
// and two PDFs may be written at once. When creation fails the path stays empty, so the next call
// tries again.
std::filesystem::path printTemporaryFolder() {
    static std::mutex lock;
    static std::filesystem::path folder;
    std::lock_guard guard(lock);
    if (folder.empty()) {
        GError* error = nullptr;
        // GLib replaces the six X's with a unique ending and returns a string that must be
        // released with g_free.
        gchar* made = g_dir_make_tmp("bramet-print-XXXXXX", &error);
        if (!made) {
            std::string why = error ? error->message : "no temporary folder";
            g_clear_error(&error);
            throw std::runtime_error(why);
        }
        folder = made;
        g_free(made);
    }
    return folder;
}

// Creates or overwrites the file and throws on failure. A newly created file can be read and
// written by its owner only, and the open fails when the last part of the path is a symbolic link.
void writePrivatePdf(const std::filesystem::path& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
    std::size_t written = 0;
    // One write() may take less than asked. If it takes 6 of 10 bytes, the next round starts at
    // offset 6 with 4 left.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            // Interrupted by a signal before anything was written, so the same piece is tried
            // again.
            if (errno == EINTR) continue;
            // Read before close(), which may change errno.
            const std::string why = std::strerror(errno);
            ::close(fd);
            throw std::runtime_error("cannot write " + path.string() + ": " + why);
        }
        written += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at close, so its result counts as well.
    if (::close(fd) != 0) throw std::runtime_error("cannot write " + path.string());
}

// Takes over the view, builds the widgets, and only then starts preparing, because refresh()
// reaches into nearly all of them.
PrintPreviewState::PrintPreviewState(ProviderScope& scope, std::unique_ptr<PrintView> view)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _scope(scope), _view(std::move(view)) {
    set_name("print_preview");
    installScreenCss(*this, "bramet-print-preview", kPrintPreviewStateCss);
    const AppLocalizations& l10n = scope.get(appMessagesProvider).current();
    Router& router = scope.get(appRouterProvider);

    _pages = Gtk::make_managed<PrintPreviewPages>();
    // Room under the last page for the floating bar.
    _pages->setBottomInset(150);
    _preparing = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    _preparing->set_name("print_preparing");
    _preparing->set_valign(Gtk::ALIGN_CENTER);
    _preparing->set_halign(Gtk::ALIGN_CENTER);
    _preparing->set_vexpand(true);
    _preparingSpinner = Gtk::make_managed<Gtk::Spinner>();
    _preparingSpinner->set_size_request(32, 32);
    _preparingFailure = Gtk::make_managed<Gtk::Label>(pick(l10n, print_texts::kCannotCreate));
    _preparingFailure->set_name("print_prepare_failure");
    _retry = Gtk::make_managed<Gtk::Button>(pick(l10n, print_texts::kRetry));
    _retry->set_name("print_retry");
    _retry->set_halign(Gtk::ALIGN_CENTER);
    _retry->signal_clicked().connect([this] { prepare(); });
    _preparing->pack_start(*_preparingSpinner, Gtk::PACK_SHRINK);
    _preparing->pack_start(*_preparingFailure, Gtk::PACK_SHRINK);
    _preparing->pack_start(*_retry, Gtk::PACK_SHRINK);

    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    body->get_style_context()->add_class("print-screen");
    _scroll = Gtk::make_managed<FadedScrollView>(*_pages, 48, 24);
    body->pack_start(*_preparing, Gtk::PACK_EXPAND_WIDGET);
    body->pack_start(*_scroll, Gtk::PACK_EXPAND_WIDGET);

    // The bottom bar: the summary chip over the island and the Print button.
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    bar->set_name("print_bottom_bar");
    bar->set_margin_start(16);
    bar->set_margin_end(16);
    bar->set_margin_bottom(16);
    bar->set_valign(Gtk::ALIGN_END);
    _summary = Gtk::make_managed<Gtk::Label>();
    _summary->set_name("print_summary");
    _summary->set_halign(Gtk::ALIGN_CENTER);
    _summary->get_style_context()->add_class("print-summary");
    bar->pack_start(*_summary, Gtk::PACK_SHRINK);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* island = Gtk::make_managed<FloatingIsland>();
    _optionsButton = makeIconButton("print_options", "preferences-system-symbolic", pick(l10n, print_texts::kOptionsTitle),
                                    [this] { openOptions(); });
    island->append(*_optionsButton);
    for (Gtk::Widget* extra : _view->extraActions(false)) island->append(*extra);
    _shareButton = makeIconButton("print_share", "send-to-symbolic", pick(l10n, print_texts::kSharePdf), [this] { share(); });
    island->append(*_shareButton);
    row->pack_start(*island, Gtk::PACK_SHRINK);
    _printButton = Gtk::make_managed<Gtk::Button>();
    _printButton->set_name("print_print");
    auto* printContent = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    printContent->pack_start(*Gtk::make_managed<Gtk::Image>("document-print-symbolic", Gtk::ICON_SIZE_BUTTON),
                             Gtk::PACK_SHRINK);
    printContent->pack_start(*Gtk::make_managed<Gtk::Label>(pick(l10n, print_texts::kPrint)), Gtk::PACK_SHRINK);
    _printButton->add(*printContent);
    _printButton->get_style_context()->add_class("suggested-action");
    _printButton->get_style_context()->add_class("print-print-button");
    _printButton->signal_clicked().connect([this] { print(); });
    row->pack_end(*_printButton, Gtk::PACK_SHRINK);
    bar->pack_start(*row, Gtk::PACK_SHRINK);

    auto* top = Gtk::make_managed<SubPageAppBar>(l10n, pick(l10n, print_texts::kPrint), [&router] { router.back(); });
    auto* scaffold = Gtk::make_managed<FloatingScaffold>(*body, top, bar);
    scaffold->set_name("print_preview_scaffold");
    pack_start(*scaffold, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    // From here on refresh() alone decides when these four are visible. Without the flag, a later
    // show_all() on a parent would reveal them in the wrong phase. It is set after the first
    // show_all() so that the contents of the scroll view are already shown.
    _summary->set_no_show_all(true);
    _preparingFailure->set_no_show_all(true);
    _retry->set_no_show_all(true);
    _scroll->set_no_show_all(true);

    // Moves by page increments, negative for upwards. The adjustment keeps the value within its
    // own bounds.
    auto scrollBy = [this](double pages) {
        auto adjustment = _scroll->scrolled().get_vadjustment();
        adjustment->set_value(adjustment->get_value() + pages * adjustment->get_page_increment());
    };
    _shortcuts = std::make_unique<DesktopShortcuts>(
        *this, scope.get(windowKeysProvider), router,
        std::vector<KeyBinding>{{GDK_KEY_p, GDK_CONTROL_MASK, [this] { print(); }},
                                {GDK_KEY_Page_Down, GdkModifierType(0), [scrollBy] { scrollBy(1); }},
                                {GDK_KEY_Page_Up, GdkModifierType(0), [scrollBy] { scrollBy(-1); }}});
    refresh();
    prepare();
}

// Callbacks and coroutines still waiting hold their own share of the flag, so they can read it
// after this object is gone and stop.
PrintPreviewState::~PrintPreviewState() {
    *_alive = false;
    _debounce.reset();
}

void PrintPreviewState::refresh() {
    const bool preparing = _phase == Phase::preparing || _phase == Phase::prepareFailed;
    _preparing->set_visible(preparing);
    _scroll->set_visible(!preparing);
    if (_scroll->get_visible()) _scroll->show_all();
    _preparingSpinner->set_visible(_phase == Phase::preparing);
    if (_phase == Phase::preparing) _preparingSpinner->start();
    else _preparingSpinner->stop();
    _preparingFailure->set_visible(_phase == Phase::prepareFailed);
    _retry->set_visible(_phase == Phase::prepareFailed && !_nothingToPrint);
    // True from the first started render onwards, also while a newer one runs or after one failed.
    // The buttons therefore stay usable, and whenRendered() does the waiting or reports the
    // failure.
    const bool ready = _options.has_value() && _pending.has_value();
    _optionsButton->set_sensitive(ready);
    _shareButton->set_sensitive(ready);
    _printButton->set_sensitive(ready);
    _view->readyChanged(ready);
    // The last finished summary stays while a newer render runs; none after a failure.
    const bool summary = _lastRendered && _phase != Phase::error && !preparing;
    _summary->set_visible(summary);
    if (summary) _summary->set_text(_view->summaryOf(*_lastRendered, _scope.get(appMessagesProvider).current()));
}

// Used for the first attempt and again by the Retry button.
void PrintPreviewState::prepare() {
    _phase = Phase::preparing;
    refresh();
    // The coroutine takes what it needs as parameters, which are copied into its frame. Captures
    // would live in the lambda object, which is destroyed at the end of this statement while the
    // coroutine may still be waiting. self may be used after a wait only once *alive has been
    // checked.
    [](PrintPreviewState* self, std::shared_ptr<bool> alive) -> Task<> {
        try {
            auto loading = self->_scope.get(printOptionsStoreProvider).load();
            PrintOptions loaded = co_await loading;
            if (!*alive) co_return;
            auto fontsLoading = self->_scope.get(printFontsProvider).get();
            auto fonts = co_await fontsLoading;
            if (!*alive) co_return;
            // The paper always follows the system's region here, replacing whatever the stored
            // options held.
            loaded = loaded.copyWith({.paper = paperForRegion(systemRegion())});
            auto preparing = self->_view->preparePrint(loaded);
            // The view may return changed options, and its answer is what gets rendered.
            PrintOptions options = co_await preparing;
            if (!*alive) co_return;
            // Stored only once everything has loaded, so a failed attempt at loading leaves
            // _options and _fonts as they were. render() needs both.
            self->_fonts = fonts;
            self->_options = options;
            self->render();
        } catch (const NothingToPrint& e) {
            if (!*alive) co_return;
            // Trying again would not help here, so this flag keeps the Retry button hidden and the
            // exception's own text replaces the general message.
            self->_nothingToPrint = true;
            self->_preparingFailure->set_text(e.what());
            self->_phase = Phase::prepareFailed;
            self->refresh();
        } catch (const std::exception& e) {
            if (!*alive) co_return;
            AppLogger::warning(std::string("Print preview not prepared: ") + e.what(), kPrintPreviewStateTag);
            self->_phase = Phase::prepareFailed;
            self->refresh();
        }
    }(this, _alive);
}

// Does nothing until preparation has delivered options and fonts. The view is asked for the new
// render before any state changes, so if that call throws, the previous render stays current.
void PrintPreviewState::render() {
    if (!_options || !_fonts) return;
    const AppLocalizations& l10n = _scope.get(appMessagesProvider).current();
    auto task = _view->renderPdf(*_options, _fonts, l10n);
    // Numbers the renders so that late results can be told apart. If render 2 starts while render
    // 1 is running, the end of render 1 finds 1 != 2 and is ignored, so old pages never replace
    // newer ones.
    const int generation = ++_generation;
    ++_rendersStarted;
    _pending = task;
    _phase = Phase::rendering;
    _pages->showProgress();
    refresh();
    task.onDone([this, alive = _alive, generation, task] {
        if (!*alive || generation != _generation) return;
        if (task.failed()) {
            try {
                // The task has failed, so asking for its result throws the stored error, which is
                // caught just below for the log.
                task.result();
            } catch (const std::exception& e) {
                AppLogger::warning(std::string("Print not rendered: ") + e.what(), kPrintPreviewStateTag);
            }
            _phase = Phase::error;
            _pages->showFailure(pick(_scope.get(appMessagesProvider).current(), print_texts::kCannotCreate));
        } else {
            _lastRendered = task.result();
            _phase = Phase::ready;
            // The pages get their own shared copy of the bytes, independent of _lastRendered,
            // which the next finished render replaces.
            auto bytes = std::make_shared<const std::string>(_lastRendered->bytes());
            _pages->showPdf(bytes, paperWidth(_lastRendered->paper()), paperHeight(_lastRendered->paper()));
        }
        refresh();
    });
}

// Delays the render by 180 ms after a change. The new timer handle takes the place of the previous
// one in _debounce, and the destructor drops the last.
void PrintPreviewState::requestRender() {
    _debounce = _scope.get(timerSourceProvider).startOneShot(std::chrono::milliseconds(180), [this, alive = _alive] {
        if (!*alive) return;
        try {
            render();
        } catch (const std::exception& e) {
            // The sheet could not be built: the previous render stays.
            AppLogger::error(std::string("Print not rendered: ") + e.what(), kPrintPreviewStateTag);
        }
    });
}

// The new options count on screen at once, while saving is queued on the worker and rendering
// waits for the timer. Neither holds up the options panel.
void PrintPreviewState::update(const PrintOptions& options) {
    _options = options;
    refresh();
    _scope.get(printOptionsStoreProvider).save(options);
    requestRender();
}

// The panel works on the options as they were when it opened and reports each result through the
// callback, which is ignored once the preview is gone.
void PrintPreviewState::openOptions() {
    if (!_options) return;
    PrintOptionsSheet::show(_scope, *_options, [this, alive = _alive](PrintOptions next) {
        if (*alive) update(next);
    });
}

void PrintPreviewState::reportFailure() {
    if (!*_alive) return;
    showAutoSnackBar(_scope.get(snackBarHostProvider), _scope.get(timerSourceProvider),
                     SnackBar{.text = pick(_scope.get(appMessagesProvider).current(), print_texts::kCannotCreate),
                              .duration = std::chrono::milliseconds(4000)});
}

// Calls then with the finished PDF, at once if the newest render is done, otherwise later. Nothing
// happens before the first render has started, and after a failed one the user sees the failure
// and then is not called.
void PrintPreviewState::whenRendered(std::function<void(std::shared_ptr<const RenderedPdf>)> then) {
    if (!_pending) return;
    // Waits for the newest render, following any started while waiting.
    if (!_pending->done()) {
        // Looks at _pending afresh when the wait ends. If render 5 started while waiting for
        // render 4, the end of 4 finds 5 unfinished and waits again.
        _pending->onDone([this, alive = _alive, then] {
            if (*alive) whenRendered(then);
        });
        return;
    }
    if (_pending->failed()) return reportFailure();
    then(_pending->result());
}

// The name is worked out here, before the worker starts, because the view belongs to the main
// thread. The job captures only the name and the shared PDF, so it can finish after the preview is
// gone. Writing the same document again overwrites its earlier file.
Task<std::filesystem::path> PrintPreviewState::writeTemporaryPdf(std::shared_ptr<const RenderedPdf> rendered) {
    const std::string name = ChordProSerializer::safeFileStem(_view->documentName(), "score") + ".pdf";
    return runOnWorkerThread([rendered, name] {
        const auto path = printTemporaryFolder() / name;
        writePrivatePdf(path, rendered->bytes());
        return path;
    });
}

// Waits for the render, writes the file, then hands its path to the printing service. The
// parameters are copied into the coroutine for the same reason as in prepare().
void PrintPreviewState::print() {
    whenRendered([this](std::shared_ptr<const RenderedPdf> rendered) {
        [](PrintPreviewState* self, std::shared_ptr<bool> alive, std::shared_ptr<const RenderedPdf> rendered) -> Task<> {
            try {
                featureUsed(self->_scope, self->_view->feature());
                auto written = self->writeTemporaryPdf(rendered);
                const auto path = co_await written;
                if (!*alive) co_return;
                // Held as a shared pointer in the coroutine, so the service lives until printing
                // ends even if the preview closes meanwhile.
                auto printing = self->_scope.share(scorePrintingProvider);
                auto printed = printing->printPdf(
                    path.string(), self->_view->documentName(),
                    PrintPaper{paperWidth(rendered->paper()), paperHeight(rendered->paper())});
                co_await printed;
            } catch (const std::exception& e) {
                AppLogger::warning(std::string("Printing failed: ") + e.what(), kPrintPreviewStateTag);
                // The log gets the error in either case; the snack bar needs a living preview.
                if (*alive) self->reportFailure();
            }
        }(this, _alive, rendered);
    });
}

// Follows the same path as print(), but counts the feature as used only after the file has been
// written, whereas print() does so before writing.
void PrintPreviewState::share() {
    whenRendered([this](std::shared_ptr<const RenderedPdf> rendered) {
        [](PrintPreviewState* self, std::shared_ptr<bool> alive, std::shared_ptr<const RenderedPdf> rendered) -> Task<> {
            try {
                auto written = self->writeTemporaryPdf(rendered);
                const auto path = co_await written;
                if (!*alive) co_return;
                featureUsed(self->_scope, self->_view->feature());
                // The hand-off receives the chooser by dereferencing this pointer, so the local
                // share has to last until the wait below is over.
                auto chooser = self->_scope.share(shareFileChooserProvider);
                auto handed = handOffFile(*chooser, path, "application/pdf");
                co_await handed;
            } catch (const std::exception& e) {
                AppLogger::warning(std::string("Sharing the PDF failed: ") + e.what(), kPrintPreviewStateTag);
                if (*alive) self->reportFailure();
            }
        }(this, _alive, rendered);
    });
}

// The page is a managed widget: the container it is added to owns it, and callers must not delete
// it.
Gtk::Widget* buildPrintPreviewPage(ProviderScope& scope, std::unique_ptr<PrintView> view) {
    auto* page = Gtk::make_managed<PrintPreviewState>(scope, std::move(view));
    page->show();
    return page;
}

}  // namespace bramet
