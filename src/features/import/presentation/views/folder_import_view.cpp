/*
 * Shows a picked folder or SongBook Pro backup as a list of songs and setlists, lets the user
 * choose, and runs the import. Presses call the FolderImportController; its state signal leads to
 * render(), which picks the loading, error or body page and refreshes the rows and the primary
 * button. The rows stay in _rowsHeld, where painting, taps and keys look them up by position. When
 * the phase leaves running, render() calls afterRun() once to report and announce the result.
 * Sheets go through openSheet(), which keeps the open one in _sheet.
 */
#include "features/import/presentation/views/folder_import_view.hpp"

#include <glibmm/markup.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/image.h>
#include "core/presentation/widgets/progress_ring.hpp"

#include "core/domain/analytics/analytics_reporter.hpp"
#include "core/logging/app_logger.hpp"
#include "core/services/screen_awake.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/text/text.hpp"
#include "core/theme/theme_controller.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/collections/presentation/editor_collection_pill.hpp"
#include "features/import/presentation/gtk_import_ui.hpp"
#include "features/import/domain/songbook_pro_texts.hpp"
#include "features/import/presentation/import_texts.hpp"
#include "features/import/presentation/providers/import_providers.hpp"
#include "features/import/presentation/views/folder_import_tile.hpp"
#include "core/presentation/widgets/import_sheet_components.hpp"
#include "features/setlists/domain/setlist_colors.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

namespace {

using Phase = FolderImportPhase;
using Kind = FolderImportRow::Kind;

// The button is managed, so the container it is packed into owns it and callers must pack it.
Gtk::Button* filledButton(const std::string& text, const std::string& icon) {
    auto* button = Gtk::manage(new Gtk::Button(text));
    button->set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    // GTK may hide button images by a desktop setting; this shows the icon whatever that setting
    // is.
    button->set_always_show_image(true);
    button->get_style_context()->add_class("import-filled");
    return button;
}

}  // namespace

// The pointer form of any_cast gives null on a type mismatch instead of throwing, so the two kinds
// are tried in turn. With neither carried, the page still opens, on an empty PickedFolder.
Gtk::Widget* buildFolderImportRoutePage(const RouteState& state, ProviderScope& scope) {
    std::any extra = scope.get(appRouterProvider).carriedExtra().of(state);
    if (auto* backup = std::any_cast<PickedSongbookPro>(&extra)) return Gtk::manage(new FolderImportView(scope, *backup));
    PickedFolder folder;
    if (auto* picked = std::any_cast<PickedFolder>(&extra)) folder = *picked;
    return Gtk::manage(new FolderImportView(scope, std::move(folder)));
}

// Both public constructors delegate here: the folder one passes no backup, the backup one an empty
// folder. The widgets are built first, then the state is connected and rendered, and loading
// starts last, so the first state change already finds a complete page.
FolderImportView::FolderImportView(ProviderScope& scope, PickedFolder folder,
                                   std::optional<PickedSongbookPro> songbookPro)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _scope(scope),
      _controller(std::make_unique<FolderImportController>(scope.get(chordProImportServiceProvider))),
      _texts(importTexts(scope.get(appMessagesProvider).current())) {
    set_name("folder_import_view");
    get_style_context()->add_class("bramet-page");
    addImportStyles(*this);
    // The message helper gets only a weak reference to _alive, so holding the helper does not keep
    // that object alive.
    _ui = std::make_shared<GtkImportUi>(scope, std::weak_ptr<void>(std::static_pointer_cast<void>(_alive)));

    _back.set_name("folder_import_back");
    _back.set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
    _back.set_tooltip_text(_texts.back());
    _back.signal_clicked().connect([this] { _scope.get(appRouterProvider).back(); });
    auto* backIsland = Gtk::manage(new Gtk::Box());
    backIsland->get_style_context()->add_class("import-island");
    backIsland->pack_start(_back, Gtk::PACK_SHRINK);
    _topBar.pack_start(*backIsland, Gtk::PACK_SHRINK);
    _primaryIsland.get_style_context()->add_class("import-island");
    _primaryIsland.pack_start(_primary, Gtk::PACK_SHRINK);
    _primary.set_name("folder_import_primary");
    // The cases mirror the labels set in renderPrimary(): import and resume both call start(),
    // cancel calls stop(), and in the remaining phases the button leaves the screen.
    _primary.signal_clicked().connect([this] {
        switch (_controller->value().phase) {
            case Phase::ready:
            case Phase::interrupted: _controller->start(); break;
            case Phase::running: _controller->stop(); break;
            default: _scope.get(appRouterProvider).pop(); break;
        }
    });
    _topBar.pack_end(_primaryIsland, Gtk::PACK_SHRINK);
    _topBar.set_margin_top(12);
    _topBar.set_margin_start(12);
    _topBar.set_margin_end(12);
    pack_start(_topBar, Gtk::PACK_SHRINK);

    // Loading, error and body pages.
    auto* loading = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    auto* spinner = Gtk::manage(new ProgressRing());
    spinner->start();
    spinner->set_size_request(32, 32);
    loading->set_valign(Gtk::ALIGN_CENTER);
    loading->pack_start(*spinner, Gtk::PACK_SHRINK);
    _loadingText.set_text(_texts.readingFolder());
    loading->pack_start(_loadingText, Gtk::PACK_SHRINK);
    _stack.add(*loading, "loading");

    auto* error = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    error->set_valign(Gtk::ALIGN_CENTER);
    error->set_halign(Gtk::ALIGN_CENTER);
    _errorText.set_line_wrap(true);
    _errorText.set_name("folder_import_error");
    error->pack_start(_errorText, Gtk::PACK_SHRINK);
    auto* retry = filledButton(_texts.retry(), "view-refresh-symbolic");
    retry->set_name("folder_import_retry");
    retry->signal_clicked().connect([this] { _controller->retryLoad(); });
    error->pack_start(*retry, Gtk::PACK_SHRINK);
    _stack.add(*error, "error");

    auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
    header->set_margin_start(24);
    header->set_margin_end(24);
    header->set_margin_top(8);
    auto* titles = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    _title.set_name("folder_import_title");
    _title.set_xalign(0);
    _title.set_line_wrap(true);
    _title.set_lines(2);
    // GTK honours the two-line limit only on a label that both wraps and ellipsizes, so these
    // three settings belong together.
    _title.set_ellipsize(Pango::ELLIPSIZE_END);
    _title.get_style_context()->add_class("headline-small");
    _facts.set_name("folder_import_facts");
    _facts.set_xalign(0);
    _facts.get_style_context()->add_class("import-secondary");
    titles->pack_start(_title, Gtk::PACK_SHRINK);
    titles->pack_start(_facts, Gtk::PACK_SHRINK);
    // Where the import goes: the current collection, chosen here while the import can start.
    _collectionPill = Gtk::make_managed<ImportCollectionPill>(scope, false);
    _collectionPill->set_halign(Gtk::ALIGN_START);
    _collectionPill->set_margin_top(4);
    titles->pack_start(*_collectionPill, Gtk::PACK_SHRINK);
    header->pack_start(*titles, Gtk::PACK_EXPAND_WIDGET);
    header->pack_end(_coverSlot, Gtk::PACK_SHRINK);
    body->pack_start(*header, Gtk::PACK_SHRINK);

    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    card->get_style_context()->add_class("import-list-card");
    card->get_style_context()->add_class("ink-outline");
    auto* listHeader = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    listHeader->set_margin_start(16);
    listHeader->set_margin_end(8);
    listHeader->set_margin_top(8);
    // The width stays natural (-1), while the minimum height keeps the header from falling below
    // 48 pixels when _toggleAll is hidden.
    listHeader->set_size_request(-1, 48);
    _headerText.set_name("folder_import_header_text");
    _headerText.set_xalign(0);
    // A summary that names what was left out runs long: it wraps, never widens the window.
    _headerText.set_line_wrap(true);
    _headerText.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    // One character is only the width the label asks for; the expanding pack below gives it the
    // rest of the row.
    _headerText.set_max_width_chars(1);
    listHeader->pack_start(_headerText, Gtk::PACK_EXPAND_WIDGET);
    _toggleAll.set_name("folder_import_toggle_all");
    _toggleAll.set_relief(Gtk::RELIEF_NONE);
    _toggleAll.signal_clicked().connect([this] { _controller->toggleAll(); });
    listHeader->pack_end(_toggleAll, Gtk::PACK_SHRINK);
    card->pack_start(*listHeader, Gtk::PACK_SHRINK);
    _progress.set_margin_start(16);
    _progress.set_margin_end(16);
    card->pack_start(_progress, Gtk::PACK_SHRINK);
    // Rows are painted on a virtual list: a folder of 1,000 files costs the
    // rows on screen, and a state change re-renders without building widgets.
    _list = Gtk::make_managed<VirtualList>();
    _list->set_name("folder_import_list");
    _list->setRowExtent(kFolderImportRowExtent);
    _list->setRowPainter(0, [this](const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index,
                                   const VirtualList::RowState& state) { paintRow(cr, index, state); });
    // Where a press goes down tells a tap on the row from one on its expand arrow.
    _press = Gtk::GestureMultiPress::create(*_list);
    // The capture phase lets the gesture note the position before the list's own handling of the
    // press. It only records x; what the tap means is decided on activation.
    _press->set_propagation_phase(Gtk::PHASE_CAPTURE);
    _press->signal_pressed().connect([this](int, double x, double) { _pressX = x; });
    _list->signalActivated().connect([this](std::size_t position) {
        // In a list 400 wide, a press beyond x = 352 is on the arrow. An activation with no
        // recorded press, such as one from the keyboard, never counts as an arrow tap.
        const bool onArrow = _pressX && *_pressX > _list->get_allocated_width() - kFolderImportArrowWidth;
        // Cleared once used, so a later activation without a press is not judged by this old
        // position.
        _pressX.reset();
        const auto& rows = *_rowsHeld;
        // The arrow zone counts only on folder rows; on a song or setlist the same spot toggles
        // the row like the rest of it.
        if (onArrow && position < rows.size() && rows[position].kind == Kind::folder) {
            _controller->toggleExpanded(rows[position].folder);
            return;
        }
        activateRow(position, false);
    });
    // Space toggles; Enter opens or closes a folder (the list's own handler
    // would treat both as one activation).
    _list->signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            // The handler is connected with false at the end so it runs before the list's default
            // one; returning true stops the key there. Without a cursor, or for other keys, false
            // lets the list handle the event as usual.
            const auto cursor = _list->cursor();
            if (!cursor) return false;
            if (event->keyval == GDK_KEY_space) {
                activateRow(*cursor, false);
                return true;
            }
            if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) {
                activateRow(*cursor, true);
                return true;
            }
            return false;
        },
        false);
    auto& scroller = ScrollCanvas::inScroller(*_list);
    scroller.set_vexpand(true);
    card->pack_start(scroller, Gtk::PACK_EXPAND_WIDGET);
    card->set_margin_start(8);
    card->set_margin_end(8);
    body->pack_start(*card, Gtk::PACK_EXPAND_WIDGET);
    _stack.add(*body, "body");
    pack_start(_stack, Gtk::PACK_EXPAND_WIDGET);
    // Must come before the first render(): show_all() would bring back the toggle, progress bar
    // and primary button that render() hides, and a GTK stack can only switch to a child that is
    // already visible.
    show_all();

    _backGuard = _scope.get(appRouterProvider).addBackGuard([this] { return requestBack(); });
    _stateConnection = _controller->state().signalChanged().connect([this](const FolderImportState& s) { render(s); });
    // The signal reports changes only, so the starting state is drawn once by hand.
    render(_controller->value());
    if (songbookPro) {
        std::shared_ptr<ScreenAwake> awake;
        try {
            awake = scope.share(screenAwakeProvider);
        } catch (const std::exception& e) {
            // A scope without a window: the screen is not held.
            AppLogger::warning(std::string("folder import: no screen-awake lock: ") + e.what(), "FolderImport");
        }
        // When the screen-awake provider threw, awake is still null here and the import goes on
        // with a null lock.
        _controller->useSongbookPro(&scope.get(songbookProImportServiceProvider), awake.get());
        takeSongbookProAttribution();
        // Called on the worker that runs the import: it keeps its own reference.
        std::shared_ptr<const AppLocalizations> l = scope.get(appMessagesProvider).get();
        _controller->loadSongbookPro(
            std::move(*songbookPro),
            [l](std::string_view name) { return l->songbookProImportDuplicateSetlistName(name); },
            songbook_pro_texts::versionLabel(_texts));
        return;
    }
    // Reads the file paths in the folder, so it has to run before the folder is moved into load().
    takeAttribution(folder);
    _controller->load(std::move(folder));
}

FolderImportView::FolderImportView(ProviderScope& scope, PickedFolder folder)
    : FolderImportView(scope, std::move(folder), std::nullopt) {}

FolderImportView::FolderImportView(ProviderScope& scope, PickedSongbookPro songbookPro)
    : FolderImportView(scope, PickedFolder{}, std::move(songbookPro)) {}

// A backup has a fixed origin and route, whatever the taken attribution says; only the share
// source is carried over from it, if there is one.
void FolderImportView::takeSongbookProAttribution() {
    const auto taken = _scope.get(importAttributionProvider).take();
    _origin = ImportOrigin::songbookpro;
    _via = ImportVia::songbookpro;
    _shareFrom = taken ? taken->shareFrom : std::nullopt;
}

void FolderImportView::takeAttribution(const PickedFolder& folder) {
    // Once per screen, before loading: the attribution a backup reader began
    // is this import's, and must not wait for the next blank song.
    const auto taken = _scope.get(importAttributionProvider).take();
    // Only a MobileSheets origin is accepted from the attribution. Any other, or none, is worked
    // out from the relative paths of the files.
    if (taken && taken->origin == ImportOrigin::mobilesheets) {
        _origin = ImportOrigin::mobilesheets;
    } else {
        std::vector<std::string> paths;
        paths.reserve(folder.files.size());
        for (const auto& file : folder.files) paths.push_back(file.relativePath);
        _origin = originFromFileNames(paths);
    }
    // Being shared outranks the origin: a shared folder whose paths point to LinkeSoft gets origin
    // linkesoft and via share, while the same folder without a share gets via linkesoft.
    if (taken && taken->via == ImportVia::share) {
        _via = ImportVia::share;
    } else {
        _via = _origin == ImportOrigin::mobilesheets ? ImportVia::mobilesheets
               : _origin == ImportOrigin::linkesoft  ? ImportVia::linkesoft
                                                     : ImportVia::folder;
    }
    _shareFrom = taken ? taken->shareFrom : std::nullopt;
}

// The state handler and the back guard both capture this, so they are removed before the members
// go. The sheet is dismissed last, when a state change can no longer reach render().
FolderImportView::~FolderImportView() {
    _stateConnection.disconnect();
    _scope.get(appRouterProvider).removeBackGuard(_backGuard);
    if (auto sheet = std::move(_sheet)) sheet->dismiss();
}

// Returns true when the back request is held here, false when it may go on. Only a mapped view
// with a running import holds it, so loading, choosing and finished screens are left without a
// question.
bool FolderImportView::requestBack() {
    if (!get_mapped() || _controller->value().phase != Phase::running) return false;
    // A second back press while the question is open is held too, without stacking another sheet.
    if (_leaveSheet) return true;
    auto* frame = Gtk::manage(new ImportSheetFrame({.title = _texts.leaveTitle()}));
    auto* text = Gtk::manage(new Gtk::Label(_texts.leaveText()));
    text->set_line_wrap(true);
    text->set_xalign(0);
    frame->body().pack_start(*text, Gtk::PACK_SHRINK);
    auto* stay = filledButton(_texts.keepImporting(), "media-playback-start-symbolic");
    stay->set_name("folder_import_keep");
    stay->signal_clicked().connect([this] { answerLeave(false); });
    auto* leave = Gtk::manage(new Gtk::Button(_texts.cancelImport()));
    leave->set_name("folder_import_leave");
    leave->set_relief(Gtk::RELIEF_NONE);
    leave->signal_clicked().connect([this] { answerLeave(true); });
    frame->body().pack_start(*stay, Gtk::PACK_SHRINK);
    frame->body().pack_start(*leave, Gtk::PACK_SHRINK);
    _leaveSheet = true;
    frame->set_name("folder_import_leave_sheet");
    // The flag is cleared however the sheet closes. Closing it without choosing leaves the import
    // running, because only answerLeave(true) stops it.
    openSheet(*frame, [this] { _leaveSheet = false; });
    return true;
}

bool FolderImportView::leaveSheetOpen() const { return _leaveSheet; }

// Called by the two buttons of the leave sheet. The decision is acted on here, since openSheet()
// ignores the value a sheet closes with; staying needs nothing more than closing it.
void FolderImportView::answerLeave(bool leave) {
    if (auto sheet = std::move(_sheet)) sheet->close(leave);
    if (!leave) return;
    // The import is stopped before the page is popped, while the view and its controller surely
    // still exist.
    _controller->stop();
    _scope.get(appRouterProvider).pop();
}

// The expand flag is true for Enter and false for a tap or Space. It matters only for folders;
// songs and setlists toggle either way.
void FolderImportView::activateRow(std::size_t position, bool expand) {
    // Holds the row list by its own reference: a toggle can lead to renderList(), which replaces
    // _rowsHeld while row still points into the old list.
    const auto rows = _rowsHeld;
    if (position >= rows->size()) return;
    const auto& row = (*rows)[position];
    switch (row.kind) {
        case Kind::setlist: _controller->toggleSetlist(row.index); break;
        case Kind::song: _controller->toggleSong(row.index); break;
        case Kind::folder: {
            const auto& s = _controller->value();
            bool hasWaiting = false;
            // songsIn() gives positions in the whole song list, which also index songStatuses. One
            // waiting song is enough: statuses imported, imported, waiting make the folder
            // selectable.
            for (int i : s.songsIn(row.folder)) {
                hasWaiting = hasWaiting || s.songStatuses[static_cast<std::size_t>(i)] == FolderImportItemStatus::waiting;
            }
            // A tap selects the folder only while there is something to choose. During or after a
            // run, or with no waiting song in it, the same tap opens or closes the folder instead.
            if (!expand && s.phase == Phase::ready && hasWaiting) {
                _controller->toggleFolder(row.folder);
            } else {
                _controller->toggleExpanded(row.folder);
            }
            break;
        }
        // Rows of other kinds, such as section titles, do not react.
        default: break;
    }
}

// A load error wins over a preview, and no preview means loading. The primary button and the phase
// check below run for all three pages.
void FolderImportView::render(const FolderImportState& state) {
    if (state.loadError) {
        _errorText.set_text(_texts.couldNotRead() + "\n" + *state.loadError);
        _stack.set_visible_child("error");
    } else if (!state.preview) {
        _stack.set_visible_child("loading");
    } else {
        const auto& p = *state.preview;
        // A name that is missing or only blanks becomes empty here and gets the fallback title.
        const std::string name = text::trim(p.name.value_or(""));
        _title.set_text(name.empty() ? _texts.folderFallbackTitle() : name);
        // The cover is built on the first render with a preview and then kept, so later state
        // changes do not pile up covers in the slot.
        if (_coverSlot.get_children().empty()) {
            const auto& theme = _scope.get(themeControllerProvider).themeData().get();
            _coverSlot.pack_start(*Gtk::manage(new FolderImportCover(72, _title.get_text(), "folder-music-symbolic", -1,
                                                                     theme && theme->isDark())),
                                  Gtk::PACK_SHRINK);
            _coverSlot.show_all();
        }
        // A backup names its app; a plain folder or zip says what it holds.
        const std::string source = p.source == FolderImportSource::songbookPro ? std::string("SongBook Pro")
                                   : !p.fromApp.empty()                        ? p.fromApp
                                                                               : _texts.chordProFiles();
        std::string facts = source + "  ·  " + _texts.songCount(static_cast<int>(p.songs.size()));
        if (!p.setlists.empty()) facts += "  ·  " + _texts.setlistCount(static_cast<int>(p.setlists.size()));
        _facts.set_text(facts);
        _headerText.set_text(folderImportHeaderText(state, _texts));
        const bool showToggle = state.phase == Phase::ready && state.hasSelectable();
        _toggleAll.set_visible(showToggle);
        if (showToggle) {
            // Everything is selected when both counts match: with 10 waiting songs and 2 waiting
            // setlists, a selection of 10 and 1 still offers to select all. This relies on the
            // selections holding waiting items only.
            const bool all = state.countSongs(FolderImportItemStatus::waiting) ==
                                 static_cast<int>(state.selectedSongs.size()) &&
                             state.countSetlists(FolderImportItemStatus::waiting) ==
                                 static_cast<int>(state.selectedSetlists.size());
            _toggleAll.set_label(all ? _texts.deselectAll() : _texts.selectAll());
        }
        _progress.set_visible(state.phase != Phase::ready);
        // An empty import would divide by zero, so it shows 0. The cast keeps the fraction: 30 of
        // 120 gives 0.25, where whole-number division would give 0.
        _progress.set_fraction(state.total() > 0 ? static_cast<double>(state.processed()) / state.total() : 0.0);
        renderList(state);
        _stack.set_visible_child("body");
    }
    renderPrimary(state);
    // _lastPhase is updated only after this test, so it still holds the phase of the previous
    // render. Further renders in the finished phase do not run afterRun() again; a resumed run
    // that ends does.
    if (_lastPhase == Phase::running && state.phase != Phase::running) afterRun(state);
    _lastPhase = state.phase;
}

void FolderImportView::renderPrimary(const FolderImportState& state) {
    // The target collection can be changed only before the start; it is locked from the running
    // phase on, also while interrupted.
    if (_collectionPill) _collectionPill->setEnabled(state.preview.has_value() && state.phase == Phase::ready);
    _primaryIsland.set_visible(state.preview.has_value());
    auto style = _primary.get_style_context();
    // Both looks are removed first, since the button is reused across phases and would otherwise
    // carry filled and outlined at once.
    style->remove_class("import-filled");
    style->remove_class("import-outlined");
    switch (state.phase) {
        case Phase::ready:
            _primary.set_label(_texts.importButton(static_cast<int>(state.pendingSongs().size())));
            _primary.set_image_from_icon_name("document-save-symbolic", Gtk::ICON_SIZE_BUTTON);
            // Setlists alone are enough to import: with 0 pending songs and 1 pending setlist the
            // label counts 0 but the button works.
            _primary.set_sensitive(!state.pendingSongs().empty() || !state.pendingSetlists().empty());
            style->add_class("import-filled");
            break;
        case Phase::running:
            _primary.set_label(_texts.cancelImport());
            _primary.set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
            _primary.set_sensitive(true);
            style->add_class("import-outlined");
            break;
        case Phase::interrupted:
            _primary.set_label(_texts.resume());
            _primary.set_image_from_icon_name("media-playback-start-symbolic", Gtk::ICON_SIZE_BUTTON);
            _primary.set_sensitive(!state.pendingSongs().empty() || !state.pendingSetlists().empty());
            style->add_class("import-filled");
            break;
        // Takes every phase not named above, matching the default case of the click handler, which
        // pops the page.
        default:
            _primary.set_label(_texts.done());
            _primary.set_image_from_icon_name("object-select-symbolic", Gtk::ICON_SIZE_BUTTON);
            _primary.set_sensitive(true);
            style->add_class("import-filled");
            break;
    }
    _primary.set_always_show_image(true);
}

// Selecting a song in a list of 200 rows keeps the count and only repaints; opening a folder that
// adds 8 rows makes 208 and sets a new model. _rowsHeld must never be null, as its size is read
// before it is replaced.
void FolderImportView::renderList(const FolderImportState& state) {
    auto rows = std::make_shared<const std::vector<FolderImportRow>>(folderImportRows(state, _texts));
    // Same rows, same list: only the painted rows change, the scroll stays.
    const bool sameCount = rows->size() == _rowsHeld->size();
    // Replaced before the redraw or the new model, because paintRow() and the activation handlers
    // read the rows from here and not from the list.
    _rowsHeld = rows;
    if (sameCount) {
        _list->queue_draw();
        return;
    }
    _list->setModel<FolderImportRow>(rows, nullptr, [this](const FolderImportRow& row) {
        return folderImportRowName(row, _texts);
    });
}

void FolderImportView::paintRow(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index,
                                const VirtualList::RowState& state) {
    const auto rows = _rowsHeld;
    // The list may still ask for a position of the previous, longer row set while the model is
    // being changed; such a row is skipped.
    if (index >= rows->size()) return;
    const auto& theme = _scope.get(themeControllerProvider).themeData().get();
    paintFolderImportRow(cr, *_list, (*rows)[index], _texts, theme && theme->isDark(), state);
}

// Runs once for each end of a run. The added songs are reported first, before the failure return,
// so songs stored by a run that later failed are counted too.
void FolderImportView::afterRun(const FolderImportState& state) {
    const int imported = state.countSongs(FolderImportItemStatus::imported);
    // Each run reports only the songs it added to those reported before.
    if (imported > _reportedCount) {
        // The imported count covers the whole import, not one run: with 10 already reported and 25
        // now imported, 15 are sent.
        _scope.get(analyticsReporterProvider).songsAdded(imported - _reportedCount, _via, true, _origin, _shareFrom);
        _reportedCount = imported;
    }
    // An interruption without an error, such as a stop by the user, passes on to the normal
    // summary.
    if (state.phase == Phase::interrupted && state.runError) {
        // The user asked for the run: a failure is said, with what stays.
        _ui->showMessage(_texts.runFailed(), std::chrono::milliseconds(8000), std::nullopt);
        return;
    }
    // Songs and versions as stored, and what was left out and why.
    const std::string summary = folderImportHeaderText(state, _texts);
    // The missing songs are listed only after a complete run. The summary waits until that sheet
    // closes, so it is captured by value and not lost with this call.
    if (state.phase == Phase::done && !state.missingSetlistSongs.empty()) {
        showMissingSongs(state.missingSetlistSongs, [this, imported, summary] { announce(imported, summary); });
        return;
    }
    announce(imported, summary);
}

void FolderImportView::announce(int imported, const std::string& summary) {
    auto& service = _scope.get(chordProImportServiceProvider);
    // Silent unless more songs are imported than at the last announcement, so a resumed run that
    // adds none does not repeat the summary. It is also skipped when the service does not show
    // covers.
    if (imported <= _announced || !service.showCovers()) return;
    _announced = imported;
    // The action comes with the cover search; without it the count alone.
    if (service.coverSearch()) {
        // The message with an action stays for 8 seconds, twice as long as the plain one, to leave
        // time to press it.
        _ui->showMessage(summary, std::chrono::milliseconds(8000),
                         ImportSnackAction{_texts.findCovers(), service.coverSearch()});
    } else {
        _ui->showMessage(summary, std::chrono::milliseconds(4000), std::nullopt);
    }
}

void FolderImportView::showMissingSongs(const MissingSetlistSongs& missing, std::function<void()> then) {
    auto* frame = Gtk::manage(new ImportSheetFrame({.title = _texts.missingTitle(), .subtitle = _texts.missingText()}));
    frame->set_name("missing_setlist_songs_sheet");
    for (const auto& [name, songs] : missing) {
        auto* title = Gtk::manage(new Gtk::Label());
        // A setlist name may contain & or <, which would break the Pango markup, so it is escaped.
        // The song lines below are plain label text and need no escaping.
        title->set_markup("<b>" + Glib::Markup::escape_text(name) + "</b>");
        title->set_xalign(0);
        frame->body().pack_start(*title, Gtk::PACK_SHRINK);
        for (const auto& song : songs) {
            auto* line = Gtk::manage(new Gtk::Label(song));
            line->set_xalign(0);
            frame->body().pack_start(*line, Gtk::PACK_SHRINK);
        }
    }
    auto* ok = filledButton(_texts.gotIt(), "object-select-symbolic");
    ok->set_name("missing_songs_ok");
    ok->signal_clicked().connect([this] {
        if (auto sheet = std::move(_sheet)) sheet->close(true);
    });
    frame->body().pack_start(*ok, Gtk::PACK_SHRINK);
    frame->show_all();
    // The callback goes to openSheet() and not to the button, so it runs also when the sheet is
    // closed in another way.
    openSheet(*frame, std::move(then));
}

// Shows one sheet at a time: one still open is dismissed first. The closed callback may be empty,
// and gets no answer; buttons that need one act before closing.
void FolderImportView::openSheet(Gtk::Widget& content, std::function<void()> closed) {
    if (auto previous = std::move(_sheet)) previous->dismiss();
    auto result = showBrametBottomSheet<bool>(_scope.get(sheetHostProvider), [&](SheetRef<bool> sheet) -> Gtk::Widget& {
        // The handle is kept so that the sheet's buttons and the destructor can close it later.
        _sheet = sheet;
        return content;
    });
    // Tracked by the screen: a sheet that outlives it tells nobody.
    result.then(*this, [this, closed = std::move(closed)](const std::optional<bool>&) {
        // Cleared before the callback runs, so a callback that opens another sheet keeps the new
        // handle.
        _sheet.reset();
        if (closed) closed();
    });
}

}  // namespace bramet
