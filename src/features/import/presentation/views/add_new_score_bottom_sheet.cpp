/*
 * Builds the bottom sheet for adding a song and passes the user's choice on to a route.
 * showAddSongSheet opens it, hosts an AddNewScoreBottomSheet inside and reports a bool on closing;
 * the two variants below only prepare options for it. Cards in the widget either switch pages in a
 * stack, leave for a route or start an import whose result comes back in a callback. Those
 * callbacks may arrive after the widget has gone, so each holds a weak life token and checks it
 * before using `this`. Leaving keeps one order: fetch the router, close the sheet, push the route.
 */
#include "features/import/presentation/views/add_new_score_bottom_sheet.hpp"

#include <glibmm/main.h>

#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/text/text.hpp"
#include "core/theme/app_colors.hpp"
#include "core/theme/theme_controller.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/import/presentation/gtk_import_ui.hpp"
#include "features/import/presentation/import_texts.hpp"
#include "features/import/presentation/providers/import_providers.hpp"
#include "core/presentation/widgets/import_sheet_components.hpp"
#include "core/presentation/widgets/import_source_card.hpp"
#include "features/import/presentation/widgets/songbook_pro_import_flow.hpp"
#include "features/songs/domain/models/score_draft.hpp"
#include "features/setlists/presentation/providers/setlist_new_song.hpp"
#include "core/logging/app_logger.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

namespace {

// The one add-song sheet on screen, held by the scope, so a second opener
// (Ctrl+N while it is open) does not stack another.
struct OpenSheetHolder {
    // Weak, so the holder does not keep a closed sheet alive. lock() gives null once the sheet has
    // gone, and isOpen() sorts out a handle that still exists although its sheet has closed.
    std::weak_ptr<SheetHandle> sheet;
};
const Provider<OpenSheetHolder> openSheetProvider{"addSongSheet",
                                                  [](ProviderScope&) { return std::make_shared<OpenSheetHolder>(); }};

// Picks a card's background and foreground by palette index. Without a theme both flags are false,
// so the card still gets the light colours without ink.
std::pair<std::uint32_t, std::uint32_t> tint(ProviderScope& scope, int index) {
    const auto& theme = scope.get(themeControllerProvider).themeData().get();
    const bool dark = theme && theme->isDark();
    const bool ink = theme && theme->ink.enabled;
    const auto colors = AppColors::getPaletteColors(index, dark ? Brightness::dark : Brightness::light, ink);
    return {colors.first, colors.second};
}

// The blank song's badge wears the theme's own highest surface, so it stays
// dark in the dark theme.
std::pair<std::uint32_t, std::uint32_t> surfaceTint(ProviderScope& scope) {
    const auto& theme = scope.get(themeControllerProvider).themeData().get();
    // Without a theme there are no colour roles to read, so a fixed opaque pair stands in.
    if (!theme) return {0xFFD0D0D0, 0xFF1C1B1F};
    return {(*theme)[color::ColorRole::surfaceContainerHighest], (*theme)[color::ColorRole::onSurface]};
}

// The card is managed: the container it is packed into owns it, so a caller has to pack the
// result. Callers pass either an icon name or, with an empty icon, a monogram letter.
ImportSourceCard* card(ProviderScope& scope, std::string name, std::string title, std::string subtitle,
                       std::string icon, std::optional<std::string> monogram, int palette,
                       std::function<void()> onTap) {
    auto [bg, fg] = tint(scope, palette);
    return Gtk::manage(new ImportSourceCard({.name = std::move(name),
                                             .title = std::move(title),
                                             .subtitle = std::move(subtitle),
                                             .iconName = std::move(icon),
                                             .monogram = std::move(monogram),
                                             .background = bg,
                                             .foreground = fg,
                                             .onTap = std::move(onTap)}));
}

}  // namespace

// With a sheet already open the call returns early and the new options go unused. Otherwise the
// options move into the widget, apart from onClosed, which stays with the result handler.
void showAddSongSheet(ProviderScope& scope, AddSongSheetOptions options) {
    auto& host = scope.get(sheetHostProvider);
    auto& holder = scope.get(openSheetProvider);
    if (auto open = holder.sheet.lock(); open && open->isOpen()) return;
    // Taken out before `options` is moved into the widget, because the handler at the end runs on
    // closing and must not depend on the widget.
    auto onClosed = std::move(options.onClosed);
    // Esc goes to the content's back rule first: a page back, or else the sheet closes.
    struct Slot {
        // Not owned. It may be read only after `alive` has shown that the widget still exists.
        AddNewScoreBottomSheet* content = nullptr;
        std::weak_ptr<int> alive;  // expires with the content
    };
    // Shared, because the Esc handler is made before the content is. Until the builder fills the
    // slot, `alive` is an empty weak_ptr, which counts as expired, so Esc gets false and never
    // reaches the null pointer.
    auto slot = std::make_shared<Slot>();
    SheetOptions sheetOptions;
    sheetOptions.onEscape = [slot] { return !slot->alive.expired() && slot->content->handleEscape(); };
    auto result = showBrametBottomSheet<bool>(
        host,
        [&](SheetRef<bool> sheet) -> Gtk::Widget& {
            holder.sheet = sheet;
            auto* built = Gtk::make_managed<AddNewScoreBottomSheet>(scope, std::move(options),
                                                                    [sheet](bool handedOn) { sheet->close(handedOn); });
            *slot = {built, built->lifetime()};
            return *built;
        },
        std::move(sheetOptions));
    // An empty result means the sheet closed without a value from the content; it counts as false,
    // the same as nothing handed on.
    result.then([onClosed](const std::optional<bool>& handedOn) {
        if (onClosed) onClosed(handedOn.value_or(false));
    });
}

void showAddSongSheetOtherApps(ProviderScope& scope) { showAddSongSheet(scope, {.otherAppsOnly = true}); }

// Names the waiting setlist before the sheet opens, so it is already noted when a song is handed
// on. If that fails, the failure is logged and the sheet opens all the same.
void showAddSongSheetForSetlist(ProviderScope& scope, const std::string& setlistUuid, const std::string& query,
                                std::function<void(bool handedOn)> onClosed) {
    // The setlist waits for the song the user writes or imports now.
    SetlistNewSong* flow = nullptr;
    try {
        // Assigned before start() runs. If start() throws, `flow` is set and closing without a
        // song still calls clear(); if get() throws, it stays null and the clear is skipped.
        flow = &scope.get(setlistNewSongProvider);
        flow->start(setlistUuid, scope.get(appRouterProvider));
    } catch (const std::exception& e) {
        AppLogger::warning(std::string("no setlist waits for the new song: ") + e.what(), "Import");
    }
    showAddSongSheet(scope, {.forSetlist = true,
                             .query = text::trim(query),
                             .onClosed = [flow, onClosed = std::move(onClosed)](bool handedOn) {
                                 // After a hand-on the song still has to be saved in the editor,
                                 // so the setlist must go on waiting. With nothing handed on the
                                 // wait ends here, before the caller's own callback runs.
                                 if (!handedOn && flow) flow->clear();
                                 if (onClosed) onClosed(handedOn);
                             }});
}

// Builds the pages up front and then shows the starting one. The pages are built in the body,
// after the initialisers, because the builders read _scope and _options.
AddNewScoreBottomSheet::AddNewScoreBottomSheet(ProviderScope& scope, AddSongSheetOptions options,
                                               std::function<void(bool)> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _scope(scope), _options(std::move(options)), _close(std::move(close)) {
    set_name("add_new_score_sheet");
    // The import UI gets the same life token as the callbacks, as a weak_ptr<void>, so it can tell
    // that the sheet has gone without keeping it alive.
    _ui = std::make_shared<GtkImportUi>(scope, std::weak_ptr<void>(std::static_pointer_cast<void>(_alive)));
    _stack.set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
    _stack.set_transition_duration(250);
    // The pages differ in height. Without the homogeneous height the stack follows the visible
    // page, and the interpolation makes that change gradual instead of a jump.
    _stack.set_interpolate_size(true);
    _stack.set_vhomogeneous(false);
    _stack.add(*buildSources(), "sources");
    _stack.add(*buildChordPro(), "chordPro");
    // For a setlist this page is left out, and buildSources() leaves out the card that leads to
    // it. With otherAppsOnly the page is needed in any case, since it is the first one shown.
    if (!_options.forSetlist || _options.otherAppsOnly) _stack.add(*buildOtherApp(), "otherApp");
    pack_start(_stack, Gtk::PACK_EXPAND_WIDGET);
    // Has to come before showPage(): a Gtk::Stack only makes a child its visible one if that child
    // is itself shown.
    show_all();
    showPage(_options.otherAppsOnly ? Page::otherApp : Page::sources);
}

AddNewScoreBottomSheet::~AddNewScoreBottomSheet() = default;

// Changes _page and the stack together, since handleEscape() decides by _page alone. The names
// must match those given to _stack.add() in the constructor.
void AddNewScoreBottomSheet::showPage(Page page) {
    _page = page;
    _stack.set_visible_child(page == Page::sources ? "sources" : page == Page::chordPro ? "chordPro" : "otherApp");
}

// A sheet that started on otherApp also goes to the sources page first: one Esc shows sources and
// returns true, the next returns false.
bool AddNewScoreBottomSheet::handleEscape() {
    if (_page == Page::sources) return false;
    showPage(Page::sources);
    return true;
}

// The cards are children of this widget, so their taps can capture plain `this`; the import
// callbacks further down cannot rely on that. The search text appears in the title only for a
// setlist with a non-empty query.
Gtk::Widget* AddNewScoreBottomSheet::buildSources() {
    const auto& l = _scope.get(appMessagesProvider).current();
    const std::string title =
        _options.forSetlist && !_options.query.empty() ? add_song_texts::addQuery(l, _options.query) : add_song_texts::addScore(l);
    auto* frame = Gtk::manage(new ImportSheetFrame({.title = title, .subtitle = add_song_texts::sourcesSubtitle(l)}));
    auto& body = frame->body();
    body.pack_start(*card(_scope, "card_chordpro", add_song_texts::fromChordPro(l), add_song_texts::fromChordProSubtitle(l),
                          "text-x-generic-symbolic", std::nullopt, 7, [this] { showPage(Page::chordPro); }),
                    Gtk::PACK_SHRINK);
    body.pack_start(*card(_scope, "card_web", add_song_texts::fromWeb(l), add_song_texts::fromWebSubtitle(l), "insert-link-symbolic",
                          std::nullopt, 2,
                          [this] {
                              std::any extra;
                              // Without a query `extra` stays an empty std::any, so no search is
                              // told apart from a search for an empty text.
                              if (!_options.query.empty()) extra = _options.query;
                              leaveTo("/web-import", extra);
                          }),
                    Gtk::PACK_SHRINK);
    body.pack_start(*card(_scope, "card_pdf", add_song_texts::fromPdf(l), add_song_texts::fromPdfSubtitle(l), "x-office-document-symbolic",
                          std::nullopt, 0, [this] { importPdf(); }),
                    Gtk::PACK_SHRINK);
    // Matches the constructor, which builds no otherApp page for an ordinary setlist sheet; a card
    // here would ask the stack for a child it does not have.
    if (!_options.forSetlist) {
        body.pack_start(*card(_scope, "card_other_app", add_song_texts::fromOtherApp(l), add_song_texts::fromOtherAppSubtitle(l),
                              "media-playlist-repeat-symbolic", std::nullopt, 3, [this] { showPage(Page::otherApp); }),
                        Gtk::PACK_SHRINK);
    }
    const auto [blankBackground, blankForeground] = surfaceTint(_scope);
    auto* blank = Gtk::manage(new ImportSourceCard({.name = "card_blank",
                                                    .title = add_song_texts::blankScore(l),
                                                    .subtitle = add_song_texts::blankScoreSubtitle(l),
                                                    .iconName = "document-new-symbolic",
                                                    .background = blankBackground,
                                                    .foreground = blankForeground,
                                                    .onTap = [this] {
                                                        leaveWithSong(ScoreDraft::of(
                                                            Score::create(TextContent{""}, _options.query)));
                                                    }}));
    body.pack_start(*blank, Gtk::PACK_SHRINK);
    return frame;
}

Gtk::Widget* AddNewScoreBottomSheet::buildChordPro() {
    const auto& l = _scope.get(appMessagesProvider).current();
    auto* frame = Gtk::manage(new ImportSheetFrame({.title = add_song_texts::fromChordPro(l),
                                                    .subtitle = add_song_texts::chordProSubtitle(l),
                                                    .onBack = [this] { showPage(Page::sources); },
                                                    .backTooltip = importTexts(l).back()}));
    frame->body().pack_start(*card(_scope, "card_files", add_song_texts::chooseFiles(l), add_song_texts::chooseFilesSubtitle(l),
                                   "text-x-generic-symbolic", std::nullopt, 7, [this] { importFiles(); }),
                             Gtk::PACK_SHRINK);
    frame->body().pack_start(*card(_scope, "card_folder", add_song_texts::chooseFolder(l), add_song_texts::chooseFolderSubtitle(l),
                                   "folder-symbolic", std::nullopt, 10, [this] { importFolder(); }),
                             Gtk::PACK_SHRINK);
    return frame;
}

// The first two cards have an import of their own, the third shares importFiles(), and the last
// only switches to the chordPro page. Back and Esc from there lead to sources, not to this page.
Gtk::Widget* AddNewScoreBottomSheet::buildOtherApp() {
    const auto& l = _scope.get(appMessagesProvider).current();
    auto* frame = Gtk::manage(new ImportSheetFrame({.title = add_song_texts::fromOtherApp(l),
                                                    .subtitle = add_song_texts::otherAppSubtitle(l),
                                                    .onBack = [this] { showPage(Page::sources); },
                                                    .backTooltip = importTexts(l).back()}));
    frame->body().pack_start(*card(_scope, "card_songbook_pro", "SongBook Pro", add_song_texts::songbookProSubtitle(l), "", "S", 1,
                                   [this] { importSongbookPro(); }),
                             Gtk::PACK_SHRINK);
    frame->body().pack_start(*card(_scope, "card_mobilesheets", "MobileSheets", add_song_texts::mobileSheetsSubtitle(l), "",
                                   "M", 8, [this] { importMobileSheets(); }),
                             Gtk::PACK_SHRINK);
    frame->body().pack_start(*card(_scope, "card_linkesoft", "LinkeSoft Songbook", add_song_texts::linkesoftSubtitle(l), "", "L",
                                   4, [this] { importFiles(); }),
                             Gtk::PACK_SHRINK);
    frame->body().pack_start(*card(_scope, "card_onsong", add_song_texts::onSong(l), add_song_texts::onSongSubtitle(l), "", "O", 7,
                                   [this] { showPage(Page::chordPro); }),
                             Gtk::PACK_SHRINK);
    return frame;
}

// Closes with true, which keeps a waiting setlist waiting. The router is fetched first because
// closing may destroy this widget and _scope with it; after _close() only locals and parameters
// are used, and `extra` is held by value for the same reason.
void AddNewScoreBottomSheet::leaveTo(const std::string& location, std::any extra) {
    auto& router = _scope.get(appRouterProvider);
    _close(true);
    router.push(location, std::move(extra));
}

// The draft travels inside a std::any, so the receiving route has to read it back as exactly a
// ScoreDraft.
void AddNewScoreBottomSheet::leaveWithSong(ScoreDraft draft) {
    // The editor stores the song when the user saves it.
    leaveTo("/score/new", std::move(draft));
}

// Closes with false, because a folder is not a single song; a setlist waiting for one is cleared
// by that. The router comes first here too, as in leaveTo().
void AddNewScoreBottomSheet::openFolder(PickedFolder folder) {
    auto& router = _scope.get(appRouterProvider);
    _close(false);
    router.push("/import/folder", std::move(folder));
}

// An empty outcome leaves the sheet open for another choice. A single song goes to the editor,
// several go to the folder page as one PickedFolder, and the remaining kind of outcome just closes
// the sheet with false.
void AddNewScoreBottomSheet::importFiles() {
    std::weak_ptr<int> alive = _alive;
    _scope.get(chordProImportServiceProvider).importFromFile(_ui, [this, alive](std::optional<ChordProImportOutcome> outcome) {
        // Once the token has expired `this` points to a destroyed widget, so this test must stay
        // ahead of every member use below.
        if (!outcome || alive.expired()) return;
        if (auto* single = std::get_if<ChordProSingleImport>(&*outcome)) {
            leaveWithSong(ScoreDraft{single->score, single->settings, false});
        } else if (auto* folder = std::get_if<ChordProFolderImport>(&*outcome)) {
            openFolder(std::move(folder->folder));
        } else {
            _close(false);
        }
    });
}

void AddNewScoreBottomSheet::importFolder() {
    std::weak_ptr<int> alive = _alive;
    _scope.get(chordProImportServiceProvider).pickFolder(_ui, [this, alive](std::optional<PickedFolder> folder) {
        if (folder && !alive.expired()) openFolder(std::move(*folder));
    });
}

// The backup comes back as a PickedFolder, so from here on it takes the same route as a folder the
// user picked.
void AddNewScoreBottomSheet::importMobileSheets() {
    std::weak_ptr<int> alive = _alive;
    _scope.get(chordProImportServiceProvider)
        .pickMobileSheetsBackup(_ui, [this, alive](std::optional<PickedFolder> folder) {
            if (folder && !alive.expired()) openFolder(std::move(*folder));
        });
}

void AddNewScoreBottomSheet::importSongbookPro() {
    std::weak_ptr<int> alive = _alive;
    // Copied into showProgress, which then shares ownership of the UI and needs no `this`; it
    // stays callable even after the widget has gone.
    auto ui = _ui;
    // The sheet's own progress dialog shows what the flow is doing.
    auto showProgress = [ui](std::optional<std::string> text) {
        // A text opens or updates the progress; an empty optional is the signal to close it.
        if (text) ui->showProgress(*text);
        else ui->closeProgress();
    };
    SongbookProImportFlow::pick(_ui, showProgress, SongbookProImportFlow::dependenciesOf(_scope),
                                [this, alive](std::optional<PickedSongbookPro> picked) {
                                    if (!picked || alive.expired()) return;
                                    // Fetched through _scope while the widget surely exists; after
                                    // _close() only the local router and `picked` are used.
                                    auto& router = _scope.get(appRouterProvider);
                                    _close(false);
                                    SongbookProImportFlow::open(router, std::move(*picked));
                                });
}

// A read PDF takes the blank song's path: it becomes a draft and opens in the editor. Without a
// score the sheet stays as it is.
void AddNewScoreBottomSheet::importPdf() {
    std::weak_ptr<int> alive = _alive;
    _scope.get(pdfImportServiceProvider).importFromPdf(_ui, [this, alive](std::optional<Score> score) {
        if (score && !alive.expired()) leaveWithSong(ScoreDraft::of(std::move(*score)));
    });
}

}  // namespace bramet
