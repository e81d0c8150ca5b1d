/*
 * Opens the viewer's settings sheet and connects its controls to one state object made for that
 * opening. show() gathers the services from the scope, creates the state and has the body built
 * around it. Controls call methods of the state; its change signal, and that of the viewer
 * settings, then lead to one refresh() that rewrites texts, enabled states and visibility from the
 * state. The callbacks share ownership of the state, which is closed once the sheet has its
 * result. The body can also be built without text controls, and then refresh() has nothing to do.
 */
#include "features/viewer/presentation/settings_sheet/viewer_settings_bottom_sheet.hpp"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>
#include <gtkmm/stylecontext.h>
#include <sigc++/adaptors/track_obj.h>

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/app_dropdown_menu.hpp"
#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/grouped_tile.hpp"
#include "core/presentation/widgets/keep_provider_scope.hpp"
#include "core/presentation/widgets/screen_css.hpp"
#include "core/providers/app_providers.hpp"
#include "features/songs/presentation/providers/score_memory_cache.hpp"
#include "core/theme/app_icon.hpp"
#include "core/utils/error_text.hpp"
#include "features/viewer/presentation/providers/viewer_providers.hpp"
#include "features/viewer/presentation/settings_sheet/viewer_look_section.hpp"
#include "features/viewer/presentation/settings_sheet/viewer_settings_sheet_state.hpp"
#include "features/viewer/presentation/settings_sheet/viewer_sheet_texts.hpp"
#include "features/setlists/presentation/stage_note_sheet.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

namespace {

constexpr std::chrono::seconds kBadgeTooltipFor{6};

// refresh() sets the classes "on" and "fitted" together while fit to screen is active. The "tnum"
// feature asks for digits of equal width, so a value does not shift sideways while it is stepped.
constexpr const char* kViewerSettingsBottomSheetCss = R"css(
.viewer-sheet-row-title { font-weight: bold; }
.viewer-sheet-value { font-weight: bold; font-feature-settings: "tnum"; }
.viewer-font-size.fitted { color: @primary; }
.viewer-step { border-radius: 999px; min-width: 40px; min-height: 40px; padding: 0; }
.viewer-fit.on { background-image: none; background-color: @primary; color: @on_primary; }
.viewer-setlist-badge {
  border-radius: 999px; padding: 2px 10px; background-image: none;
  background-color: @secondary_container; color: @on_secondary_container; box-shadow: none;
}
)css";

// The button shows an icon and no text, so the tooltip is the one place where its purpose is
// spelled out. The name is the widget name, used for lookup and styling, and is not shown to the
// user.
Gtk::Button* stepButton(const std::string& name, const std::string& icon, const std::string& tooltip,
                        std::function<void()> press) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    button->add(*Gtk::make_managed<AppIcon>(icon, 20));
    button->set_tooltip_text(tooltip);
    button->get_style_context()->add_class("viewer-step");
    button->set_valign(Gtk::ALIGN_CENTER);
    button->signal_clicked().connect(std::move(press));
    return button;
}

Gtk::Label* rowTitle(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->get_style_context()->add_class("viewer-sheet-row-title");
    return label;
}

// What the body needs from the scope, copied into the body as a whole. The three references are
// not owned, so the services behind them must outlive the sheet; the texts are shared and must not
// be null.
struct BodyServices {
    ViewerSettingsNotifier& settings;
    SheetHost& sheets;
    TimerSource& timers;
    // Held: the texts of the opening stay valid even if the language changes meanwhile.
    std::shared_ptr<const AppLocalizations> texts;
    // Follows from texts and is left out where the struct is filled. It must stay declared after
    // texts, because members are initialized in that order. A copy of the struct refers to the
    // same object, which its own copy of the pointer keeps alive.
    const AppLocalizations& l10n = *texts;
};

// The sheet's body over one opening's state. Rebuilds its texts and enabled
// states on every change of the held settings or of the entry's values.
class ViewerSettingsSheetBody : public Gtk::Box {
public:
    ViewerSettingsSheetBody(BodyServices services, std::shared_ptr<ViewerSettingsSheetState> state,
                            const ViewerSettingsSheetArgs& args, std::function<void()> closeSheet)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16), _s(services), _state(std::move(state)), _score(args.score) {
        installScreenCss(*this, "bramet-viewer-settings-sheet", kViewerSettingsBottomSheetCss);
        set_name("viewer_settings_sheet");
        const auto& l = _s.l10n;
        // Without a score this is false, so the continuous-scroll tile is missing when no score
        // was handed in or found in the cache.
        const bool pdf = _score && std::holds_alternative<PdfContent>(_score->content());
        std::vector<ViewerSheetAction> actions = args.actions;
        if (pdf) {
            // Added after the caller's own actions, so it comes last among the tiles. The callback
            // holds the state and not the body, and the toggled flag is the value at the time of
            // building.
            actions.push_back(ViewerSheetAction{.key = "viewer_pdf_continuous",
                                                .icon = "view_day",
                                                .label = pick(l, viewer_sheet_texts::kContinuous),
                                                .onTap = [state = _state] { state->togglePdfContinuous(); },
                                                .toggled = _state->continuous()});
        }
        if (!actions.empty()) {
            pack_start(*Gtk::make_managed<ViewerSheetActionTiles>(std::move(actions), closeSheet), Gtk::PACK_SHRINK);
        }
        // When the text controls are left out, all control pointers stay null, and refresh()
        // returns at its first check.
        if (args.showTextControls) buildTextControls(args);
        // Connected after the controls are built, so a signal cannot meet a half-built body.
        // mem_fun on a widget is disconnected when the widget goes; a bare lambda is not, which is
        // why the next connection needs track_obj.
        _state->signalChanged().connect(sigc::mem_fun(*this, &ViewerSettingsSheetBody::refresh));
        _s.settings.state().signalChanged().connect(
            sigc::track_obj([this](const ViewerSettings&) { refresh(); }, *this));
        // First everything is shown, then refresh() hides what does not apply. The capo row and
        // the look section are marked against show_all(), so this call leaves their visibility
        // alone.
        show_all();
        refresh();
    }

private:
    // Builds the rows from top to bottom in the order in which the sheet shows them, since each
    // one is packed as it is made. It fills the member pointers that refresh() uses, and so has to
    // run before the first refresh().
    void buildTextControls(const ViewerSettingsSheetArgs& args) {
        const auto& l = _s.l10n;
        auto* instrumentRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        instrumentRow->pack_start(*rowTitle(pick(l, viewer_sheet_texts::kInstrument)), Gtk::PACK_EXPAND_WIDGET);
        _instrument = Gtk::make_managed<AppDropdownMenu<InstrumentMode>>(
            _state->settings().instrumentMode,
            std::vector<AppDropdownMenu<InstrumentMode>::Entry>{{InstrumentMode::keyboard, pick(l, viewer_sheet_texts::kKeyboard)},
                                                                {InstrumentMode::guitar, pick(l, viewer_sheet_texts::kGuitar)},
                                                                {InstrumentMode::ukulele, pick(l, viewer_sheet_texts::kUkulele)},
                                                                {InstrumentMode::bass, pick(l, viewer_sheet_texts::kBass)}},
            [state = _state](const InstrumentMode& mode) { state->chooseInstrument(mode); });
        _instrument->set_name("viewer_instrument");
        _instrument->set_tooltip_text(pick(l, viewer_sheet_texts::kInstrument));
        _instrument->set_size_request(180, -1);
        instrumentRow->pack_end(*_instrument, Gtk::PACK_SHRINK);
        pack_start(*instrumentRow, Gtk::PACK_SHRINK);

        // Minus and plus share one tooltip here, while transpose has a text for each direction.
        // The returned row is kept because it can be hidden as a whole.
        _capoRow = valueRow(pick(l, viewer_sheet_texts::kCapo), "viewer_capo", pick(l, viewer_sheet_texts::kCapo), pick(l, viewer_sheet_texts::kCapo), _capoDown,
                            _capoValue, _capoUp, [state = _state](int step) { state->stepCapo(step); });
        // Shown by refresh() alone: the frame's show_all() must not bring it back.
        _capoRow->show_all();
        // Set after the row's own show_all(), which would do nothing on a widget already marked
        // this way and leave the title, value and buttons hidden.
        _capoRow->set_no_show_all(true);
        valueRow(pick(l, viewer_sheet_texts::kTranspose), "viewer_transpose", pick(l, viewer_sheet_texts::kTransposeDown), pick(l, viewer_sheet_texts::kTransposeUp),
                 _transposeDown, _transposeValue, _transposeUp,
                 [state = _state](int step) { state->stepTranspose(step); });
        buildFontRow();
        // Stage notes belong to a setlist entry, so outside setlist mode the tile is not made,
        // _stageNote stays null and refresh() skips it.
        if (_state->isSetlistMode()) {
            _stageNoteText = Gtk::make_managed<Gtk::Label>();
            _stageNoteText->set_name("viewer_stage_note_text");
            _stageNoteText->set_xalign(0);
            // The limit of two lines takes effect together with the wrapping and ellipsizing set
            // below; without those a long note would not be cut to two lines.
            _stageNoteText->set_lines(2);
            _stageNoteText->set_line_wrap(true);
            _stageNoteText->set_ellipsize(Pango::ELLIPSIZE_END);
            _stageNoteText->get_style_context()->add_class("bramet-tile-subtitle");
            _stageNote = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
                .title = pick(l, viewer_sheet_texts::kStageNotes),
                .body = _stageNoteText,
                .iconName = "sticky_note_2",
                .onTap = [this] { editStageNote(); },
            });
            _stageNote->set_name("viewer_stage_note");
            pack_start(*_stageNote, Gtk::PACK_SHRINK);
        }
        // Works on the same state object as the rows above, so a change made in either place is
        // seen by both. The section keeps references to the state and the texts and owns neither.
        _look = Gtk::make_managed<ViewerLookSection>(*_state, l, args.lyricsOnly);
        pack_start(*_look, Gtk::PACK_SHRINK);
    }

    // Title, minus, value, plus; returns the row.
    Gtk::Box* valueRow(const std::string& title, const std::string& key, const std::string& downTip,
                       const std::string& upTip, Gtk::Button*& down, Gtk::Label*& value, Gtk::Button*& up,
                       std::function<void(int)> step) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        row->pack_start(*rowTitle(title), Gtk::PACK_EXPAND_WIDGET);
        // down, value and up are references to the caller's member pointers, filled here for
        // refresh(). The key gives the widget names: "viewer_transpose" becomes
        // viewer_transpose_down, viewer_transpose_value and viewer_transpose_up. The buttons pass
        // -1 or 1; the limits are kept by the state, which tells refresh() when a button has to be
        // disabled.
        down = stepButton(key + "_down", "remove", downTip, [step] { step(-1); });
        value = Gtk::make_managed<Gtk::Label>();
        value->set_name(key + "_value");
        // A minimum width, so the buttons on both sides keep their place while the text changes
        // between short values.
        value->set_size_request(100, -1);
        value->get_style_context()->add_class("viewer-sheet-value");
        up = stepButton(key + "_up", "add", upTip, [step] { step(1); });
        row->pack_start(*down, Gtk::PACK_SHRINK);
        row->pack_start(*value, Gtk::PACK_SHRINK);
        row->pack_start(*up, Gtk::PACK_SHRINK);
        // The row packs itself into the body, so a caller that never hides it, such as transpose,
        // can ignore the result.
        pack_start(*row, Gtk::PACK_SHRINK);
        return row;
    }

    void buildFontRow() {
        const auto& l = _s.l10n;
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        row->pack_start(*rowTitle(pick(l, viewer_sheet_texts::kFontSize)), Gtk::PACK_EXPAND_WIDGET);
        // Kept in a member because refresh() has to mark it as on or off; the smaller and larger
        // buttons have no state to show and are not kept.
        _fit = stepButton("viewer_fit_to_screen", "fit_screen", pick(l, viewer_sheet_texts::kFitToScreen),
                          [state = _state] { state->toggleFitToScreen(); });
        _fit->get_style_context()->add_class("viewer-fit");
        _fit->get_style_context()->add_class("ink-outline");
        row->pack_start(*_fit, Gtk::PACK_SHRINK);
        row->pack_start(*stepButton("viewer_font_smaller", "text_decrease", pick(l, viewer_sheet_texts::kDecreaseFont),
                                    [state = _state] { state->stepFontSize(-1.0); }),
                        Gtk::PACK_SHRINK);
        // The number between the two step buttons is a button itself: a press resets the size. It
        // is disabled while there is nothing to reset, so it then reads as a plain value.
        _fontSize = Gtk::make_managed<Gtk::Button>();
        _fontSize->set_name("viewer_font_size_reset");
        _fontSize->set_tooltip_text(pick(l, viewer_sheet_texts::kReset));
        _fontSize->set_relief(Gtk::RELIEF_NONE);
        _fontSize->set_size_request(48, 48);
        _fontSizeLabel = Gtk::make_managed<Gtk::Label>();
        _fontSizeLabel->get_style_context()->add_class("viewer-sheet-value");
        _fontSizeLabel->get_style_context()->add_class("viewer-font-size");
        _fontSize->add(*_fontSizeLabel);
        _fontSize->signal_clicked().connect([state = _state] { state->resetFontSize(); });
        row->pack_start(*_fontSize, Gtk::PACK_SHRINK);
        row->pack_start(*stepButton("viewer_font_larger", "text_increase", pick(l, viewer_sheet_texts::kIncreaseFont),
                                    [state = _state] { state->stepFontSize(1.0); }),
                        Gtk::PACK_SHRINK);
        pack_start(*row, Gtk::PACK_SHRINK);
    }

    void editStageNote() {
        // A local copy for the callback, which then works on the state without going through the
        // body.
        auto state = _state;
        StageNoteSheet::show(_s.sheets, _s.l10n, state->stageNote())
            .then(*this, [state](const std::optional<std::string>& text) {
                // Closing the settings sheet first leaves the note as it was.
                if (text && state->isOpen()) state->setStageNote(*text);
            });
    }

    void refresh() {
        // Stands for all the text controls: they are built together or not at all, so this one
        // pointer answers for the others used below.
        if (!_transposeValue) return;
        const auto& s = _state->settings();
        // The key is read from the score each time and is empty without one; the capo and
        // transpose texts are made with it.
        const std::optional<std::string> key = _score ? _score->musicalKey() : std::nullopt;
        _instrument->setSelected(s.instrumentMode);
        _capoRow->set_visible(_state->showsCapo());
        // Hides or shows the whole row. Its text and buttons are updated even while it is hidden,
        // so they are right when it comes back.
        _capoValue->set_text(_state->capoText(key));
        _capoDown->set_sensitive(_state->canCapoDown());
        _capoUp->set_sensitive(_state->canCapoUp());
        _transposeValue->set_text(_state->transposeText(key));
        _transposeDown->set_sensitive(_state->canTransposeDown());
        _transposeUp->set_sensitive(_state->canTransposeUp());
        _fontSizeLabel->set_text(formatFontSize(_state->shownFontSize(), _s.l10n.localeName()));
        _fontSize->set_sensitive(_state->canResetFontSize());
        auto fitStyle = _fit->get_style_context();
        auto sizeStyle = _fontSizeLabel->get_style_context();
        // Both classes change together, so the fit button and the font size agree on whether the
        // size comes from fitting. The else branch is needed because a class stays on a widget
        // until it is removed.
        if (s.fitToScreen) {
            fitStyle->add_class("on");
            sizeStyle->add_class("fitted");
        } else {
            fitStyle->remove_class("on");
            sizeStyle->remove_class("fitted");
        }
        if (_stageNote) {
            const auto& note = _state->stageNote();
            // Without a note the tile shows a placeholder text; that text is for display and is
            // not stored as a note.
            _stageNoteText->set_text(note ? *note : pick(_s.l10n, viewer_sheet_texts::kNoStageNote));
        }
        // The look section does not follow the state's signals itself, so without this call its
        // pill and switches would keep the old values.
        if (_look) _look->refresh();
    }

    BodyServices _s;
    std::shared_ptr<ViewerSettingsSheetState> _state;
    // May be null; then the key is unknown and no PDF tile is offered.
    std::shared_ptr<const Score> _score;
    // The widgets below are managed and owned by their containers, so the pointers are just for
    // access. They are null until buildTextControls() runs, and _stageNote and _stageNoteText stay
    // null outside setlist mode.
    AppDropdownMenu<InstrumentMode>* _instrument = nullptr;
    Gtk::Box* _capoRow = nullptr;
    Gtk::Button* _capoDown = nullptr;
    Gtk::Label* _capoValue = nullptr;
    Gtk::Button* _capoUp = nullptr;
    Gtk::Button* _transposeDown = nullptr;
    Gtk::Label* _transposeValue = nullptr;
    Gtk::Button* _transposeUp = nullptr;
    Gtk::Button* _fit = nullptr;
    Gtk::Button* _fontSize = nullptr;
    Gtk::Label* _fontSizeLabel = nullptr;
    GroupedTile* _stageNote = nullptr;
    Gtk::Label* _stageNoteText = nullptr;
    ViewerLookSection* _look = nullptr;
};

// The chip beside the title in setlist mode; a press explains it for 6 s.
class SetlistBadge : public Gtk::Button {
public:
    SetlistBadge(const AppLocalizations& l, TimerSource& timers) : _timers(timers) {
        set_name("viewer_setlist_badge");
        get_style_context()->add_class("viewer-setlist-badge");
        set_tooltip_text(pick(l, viewer_sheet_texts::kSetlistTooltip));
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        row->pack_start(*Gtk::make_managed<AppIcon>("playlist_play", 16), Gtk::PACK_SHRINK);
        row->pack_start(*Gtk::make_managed<Gtk::Label>(pick(l, viewer_sheet_texts::kSetlist)), Gtk::PACK_SHRINK);
        row->pack_start(*Gtk::make_managed<AppIcon>("help", 14), Gtk::PACK_SHRINK);
        add(*row);
        set_valign(Gtk::ALIGN_CENTER);
        // The popover is attached to the badge, not added as its child. The frame's show_all()
        // therefore does not reach the text inside, which is shown by its own show() call below.
        _popover.set_relative_to(*this);
        _popover.set_name("viewer_setlist_badge_tooltip");
        // An explanation that goes by itself: a modal one took the next press
        // anywhere on the sheet only to close, so Stage notes or a step button
        // pressed meanwhile did nothing.
        _popover.set_modal(false);
        _text.set_text(pick(l, viewer_sheet_texts::kSetlistTooltip));
        _text.set_line_wrap(true);
        _text.set_max_width_chars(36);
        _text.set_margin_start(8);
        _text.set_margin_end(8);
        _text.set_margin_top(6);
        _text.set_margin_bottom(6);
        _popover.add(_text);
        _text.show();
        signal_clicked().connect([this] {
            _popover.popup();
            // The handle has to be kept for the timer to be under the badge's control. Another
            // press starts a new count and replaces the handle of the earlier one.
            _timer = _timers.startOneShot(kBadgeTooltipFor, [this] { _popover.popdown(); });
        });
    }

    bool explaining() const { return _popover.get_visible(); }

private:
    TimerSource& _timers;
    Gtk::Popover _popover;
    Gtk::Label _text;
    std::unique_ptr<TimerHandle> _timer;  // dies first, so it never fires on a gone popover
};

}  // namespace

// Puts one opening together: services first, then the score, the state and at last the sheet with
// its body. The args are taken by value because the score may be filled in here before the body
// reads them.
Pending<std::optional<bool>> ViewerSettingsBottomSheet::show(ProviderScope& scope, ViewerSettingsSheetArgs args) {
    auto& settings = scope.get(viewerSettingsProvider);
    auto& timers = scope.get(timerSourceProvider);
    auto& messages = scope.get(appMessagesProvider);
    // A score given by the caller wins over the cache. The cache is asked just when the scope
    // already has it; if that finds nothing either, the sheet opens without a score.
    if (!args.score && scope.exists(scoreMemoryCacheProvider)) {
        args.score = scope.get(scoreMemoryCacheProvider).find(args.scoreUuid);
    }
    // A failed write is told to the user; the held value stays as it is.
    std::weak_ptr<SnackBarHost> snackBars = scope.share(snackBarHostProvider);
    // Held by the failure callback below, so the timers are still there for the snack bar if a
    // write fails late. The snack bar host is held weakly instead: if it is gone by then, the
    // error is logged and no message appears.
    std::shared_ptr<TimerSource> sharedTimers = scope.share(timerSourceProvider);
    // The language is read when the failure happens, so the prefix is in the current language,
    // while the sheet's own texts stay those of the opening.
    auto onSaveFailed = [snackBars, sharedTimers, &messages](std::exception_ptr error) {
        const std::string what = errorText(error);
        AppLogger::error("Viewer settings not saved: " + what, "Viewer");
        if (auto host = snackBars.lock()) {
            showAutoSnackBar(*host, *sharedTimers, SnackBar{.text = pick(messages.current(), viewer_sheet_texts::kErrorPrefix) + what});
        }
    };
    // Shared by the body, the callbacks of its controls and the closing step at the end, so it
    // does not depend on the lifetime of the widgets.
    auto state = std::make_shared<ViewerSettingsSheetState>(
        ViewerSettingsSheetState::Dependencies{.settings = settings,
                                               .appSettings = &scope.get(appSettingsProvider).state(),
                                               .timers = timers,
                                               .onSaveFailed = onSaveFailed},
        ViewerSheetInputs{.scoreUuid = args.scoreUuid,
                          .setlistSettingsKey = args.setlistSettingsKey,
                          .setlistItem = args.setlistItem,
                          .onItemUpdated = args.onItemUpdated});
    auto opened = showBrametBottomSheet<bool>(scope, [&](ProviderScope& s, SheetRef<bool> sheet) -> Gtk::Widget& {
        const std::shared_ptr<const AppLocalizations> texts = messages.get();
        const AppLocalizations& l = *texts;
        // The last argument lets the action tiles dismiss the sheet without knowing how it was
        // opened.
        auto* body = Gtk::make_managed<ViewerSettingsSheetBody>(
            BodyServices{.settings = settings, .sheets = s.get(sheetHostProvider), .timers = timers, .texts = texts},
            state, args, [sheet] { sheet->dismiss(); });
        BrametBottomSheetFrame::Parts parts{.body = body};
        // The title and the badge appear in setlist mode alone; otherwise the frame gets no more
        // than the body.
        if (state->isSetlistMode()) {
            parts.title = pick(l, viewer_sheet_texts::kSettingsTitle);
            parts.trailing = Gtk::make_managed<SetlistBadge>(l, timers);
        }
        auto* frame = Gtk::make_managed<BrametBottomSheetFrame>(l, std::move(parts));
        frame->set_name("viewer_settings_sheet_frame");
        // Runs after the body's first refresh(), so a row that refresh() has hidden must be marked
        // with set_no_show_all(), or this call would show it again.
        frame->show_all();
        return *frame;
    });
    // Closing stores what still waited for its delay, at once.
    opened.then([state](const std::optional<bool>&) { state->close(); });
    // The closing step registered above holds its own copy of the state, so the state is still
    // alive for close() after the widgets are gone. The caller gets the same pending result and
    // can wait on it as well.
    return opened;
}

}  // namespace bramet
