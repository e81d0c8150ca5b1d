/*
 * Shows a song as one tall drawn canvas and keeps real widgets floating over it where the drawing
 * left room for them. New content is composed into an immutable composition, from which a layout
 * function is built and given to the canvas; the canvas runs it at its own width and yields a
 * display list of slots and chord hits. After each layout and each scroll, placeControls walks
 * that list and moves the cover, banners, strip buttons, source link, header and chord chips to
 * their slots, less the scroll offset. Work put off until idle carries a shared alive flag, since
 * it may run after the view is gone.
 */
#include "features/viewer/presentation/widgets/chordpro_sheet_view.hpp"

#include <gtkmm/window.h>

#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>

#include <cmath>
#include <gtkmm/scrolledwindow.h>

#include <atkmm/object.h>

#include "features/songs/domain/utils/chordpro/source_note.hpp"
#include "features/viewer/presentation/diagrams/chord_tiles.hpp"
#include "features/viewer/presentation/layout/chord_strip_layout.hpp"
#include "features/viewer/presentation/chords/chord_texts.hpp"
#include "features/viewer/presentation/chords/chord_widgets.hpp"

namespace bramet {

namespace {

// Gives nothing when the score's content isn't ChordPro text. The callback lets the label put a
// source's name into a sentence of the current language.
std::optional<std::string> sourceLabelOf(const Score& score, const AppLocalizations& l10n) {
    const auto* text = chordProTextOf(score.content());
    if (!text) return std::nullopt;
    return SourceNote::label(*text, score.sourceUrl(),
                             [&l10n](const std::string& name) { return l10n.viewer_sourceThanks(name); });
}

}  // namespace

ChordProSheetView::ChordProSheetView(Services services)
    : _services(services), _canvas(services.measurer, services.names, services.features) {
    set_name("chordpro_sheet");
    add(ScrollCanvas::inScroller(_canvas));
    _canvas.setTapClaims(services.claims);
    _controls.set_halign(Gtk::ALIGN_FILL);
    _controls.set_valign(Gtk::ALIGN_FILL);
    add_overlay(_controls);
    // Pointer input over the empty parts reaches the sheet; the controls take their own.
    set_overlay_pass_through(_controls, true);

    _sourceButton.set_name("source_note_link");
    _sourceButton.set_relief(Gtk::RELIEF_NONE);
    auto css = Gtk::CssProvider::create();
    css->load_from_data(
        "button { background: transparent; border: none; box-shadow: none; border-radius: 8px; }"
        "button:hover { background-color: alpha(currentColor, 0.08); }");
    // The priority sits two steps above the application level, so this flat look wins over style
    // sheets installed at that level.
    _sourceButton.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
    _sourceButton.signal_clicked().connect([this] {
        if (_sourceLink) _sourceActivated.emit(*_sourceLink);
    });
    _controls.put(_sourceButton, 0, 0);
    // The show_all at the end of the constructor must not reveal this button: it appears only when
    // placeControls finds a slot for it. The other floating controls are guarded in the same way.
    _sourceButton.set_no_show_all(true);

    // Both signals are needed: a layout changes where the slots are, a scroll only how far they
    // are shifted, and the widgets don't move with the drawing by themselves.
    _canvas.signalLaidOut().connect(sigc::mem_fun(*this, &ChordProSheetView::placeControls));
    _canvas.signalOffsetChanged().connect(sigc::hide(sigc::mem_fun(*this, &ChordProSheetView::placeControls)));
    _themeConnection = services.theme.signalChanged().connect(
        sigc::track_obj([this](const std::shared_ptr<const ThemeData>&) { recompose(); }, *this));
    _messagesConnection = services.messages.signalChanged().connect(
        sigc::track_obj([this](const std::shared_ptr<const AppLocalizations>&) { recompose(); }, *this));
    // Taps found by the canvas and clicks on the chip buttons end in the same emitChordTap, so
    // both look the chord up in the same way.
    _canvas.signalChordTapped().connect([this](const ChordHit& hit) {
        if (_canvas.scope().chordTaps) emitChordTap(hit);
    });
    if (auto* strip = _services.strip) {
        // One reaction to every change of strip state: the strip is laid out again, its buttons
        // are remade because their icons and tips depend on that state, and they are placed at
        // once. It holds a bare pointer to the view, so the destructor has to cut these
        // connections.
        auto again = [this] {
            if (_composition) _canvas.invalidate();
            rebuildStripButtons();
            placeControls();
        };
        _stripConnections.push_back(strip->data.signalLoaded().connect(sigc::hide(again)));
        _stripConnections.push_back(
            strip->choices.state().signalChanged().connect(sigc::hide(again)));
        _stripConnections.push_back(strip->rootOnly.state().signalChanged().connect(sigc::hide(again)));
        _stripConnections.push_back(strip->expanded.signalChanged().connect(sigc::hide(again)));
    }
    show_all();
}

// The alive flag goes down first, so callbacks already queued for idle do nothing. The signals of
// the services are cut before the members that their handlers use are destroyed.
ChordProSheetView::~ChordProSheetView() {
    *_alive = false;
    // The header is the host's: it outlives this sheet and may go on another.
    if (_header) _controls.remove(*_header);
    for (auto& c : _stripConnections) c.disconnect();
    _themeConnection.disconnect();
    _messagesConnection.disconnect();
    // The canvas leaves its scroller while it is still whole: the scroller
    // hands it back its own adjustment on the way out.
    if (auto* parent = dynamic_cast<Gtk::Container*>(_canvas.get_parent())) parent->remove(_canvas);
}

// Content without a score is stored, but the composition and layout already on the canvas stay as
// they were, because recompose returns early.
void ChordProSheetView::setContent(SheetContent content) {
    _content = std::move(content);
    recompose();
}

// Only the number of buttons changes, not the drawing, so the sheet is neither composed nor laid
// out again. The buttons are placed by their count, hence the new placement.
void ChordProSheetView::setStripClosable(bool closable) {
    if (closable == _content.stripClosable) return;
    _content.stripClosable = closable;
    rebuildStripButtons();
    placeControls();
}

void ChordProSheetView::setHeader(Gtk::Widget* header) {
    if (header == _header) return;
    if (_header) _controls.remove(*_header);
    _header = header;
    if (_header) {
        _controls.put(*_header, 0, 0);
        _header->show();
    }
    // The header's height is part of the layout, so the sheet has to be laid out again to start
    // lower or higher. The composition doesn't depend on the header and is reused.
    if (_composition) _canvas.setLayout(layoutFor(_composition, _content.request, _content.request.measuring));
}

void ChordProSheetView::setScope(const SheetScope& scope) {
    if (scope == _canvas.scope()) return;
    _canvas.setScope(scope);
    // The divider texts and badges follow the language.
    recompose();
}

// The order counts. The source label and link are set before layoutFor copies them, and the
// banners are rebuilt before setLayout, because the layout asks the first banner for its height.
// The composition is shared and constant, so a layout function made earlier keeps its own one
// alive.
void ChordProSheetView::recompose() {
    if (!_content.score) return;
    _composition = std::make_shared<const SheetComposition>(
        composeSheet(*_content.score, _content.settings, _content.request));
    const auto& l10n = _services.messages.current();
    _sourceLabel = sourceLabelOf(*_content.score, l10n);
    _sourceLink.reset();
    // A label alone isn't enough for a link: the address must also belong to a source that has a
    // name. Otherwise the note is drawn as plain text and the button gets no place.
    if (_sourceLabel && SourceNote::sourceName(_content.score->sourceUrl())) _sourceLink = _content.score->sourceUrl();
    rebuildControls();
    _canvas.setSettings(_composition->lineSettings);
    _canvas.setLayout(layoutFor(_composition, _content.request, _content.request.measuring));
}

// Content, label and link are copied into the function and stay fixed until the next setLayout,
// while the header widget, the banners and the strip state are read from the view each time it
// runs. With measuring on, header and banners are left out, and the remembered header geometry
// isn't overwritten by a trial width.
SheetCanvas::Layout ChordProSheetView::layoutFor(std::shared_ptr<const SheetComposition> composition,
                                                 SheetRequest request, bool measuring) {
    auto content = _content;
    auto label = _sourceLabel;
    bool link = _sourceLink.has_value();
    // The layout lives in the canvas, a member of this view: it may ask the view.
    return [this, composition, request, content, label, link, measuring](double width, LineContext& ctx) {
        ChordProSheetInput in;
        in.composition = composition.get();
        SheetPadding padding = content.padding;
        // The header widget takes its height at this width, and the sheet starts under it.
        if (_header && !measuring) {
            // At width 300 with 16 px of padding on each side the header gets 268. If it then
            // wants 120 px and the top padding is 16, the sheet starts at 16 + 120 + 8 = 144. The
            // header's own position is stored before the padding grows, for placeControls to use.
            const double w = std::max(0.0, width - padding.left - padding.right);
            int minimum = 0, natural = 0;
            _header->get_preferred_height_for_width(static_cast<int>(w), minimum, natural);
            _headerX = padding.left;
            _headerY = padding.top;
            _headerWidth = w;
            _headerHeight = natural;
            padding.top += natural + 8;
        }
        in.header = headerInputOf(*content.score, *composition, content.tags, content.headerStyle,
                                  ctx.scope.density.compactHeader, content.covers, padding.top,
                                  ctx.scope.language);
        in.sourceNote = label;
        in.sourceLink = link;
        in.padding = padding;
        in.columns = request.columns;
        // The gap follows the window, not the pane the sheet has in it.
        if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel()); window && window->get_realized()) {
            in.windowWidth = window->get_allocated_width();
        }
        // Banners are alike but for their key: the first one measures them all.
        if (!measuring && !composition->proposals.empty()) {
            in.bannerHeight = [this](double w) { return _banners.empty() ? 0.0 : _banners.front()->heightFor(w); };
        }
        if (_services.strip) {
            in.strip = [this, composition, &ctx](double w) { return stripBox(*composition, w, ctx); };
        }
        return layoutChordProSheet(in, width, ctx);
    };
}

// Height the sheet would have with another font size, column count and density. It works on copies
// of the composition, request and scope, so what is on display doesn't change. Key-change
// proposals are dropped and the header isn't counted, but the chord strip is. Zero before the
// first composition.
double ChordProSheetView::measuredHeight(double fontSize, int columns, const ViewerDensity& density, double width) {
    if (!_composition) return 0;
    auto measured = std::make_shared<SheetComposition>(*_composition);
    measured->lineSettings = measured->lineSettings.copyWith({.fontSize = fontSize});
    measured->proposals.clear();
    SheetRequest request = _content.request;
    request.columns = columns;
    request.measuring = true;
    SheetScope scope = _canvas.scope();
    scope.density = density;
    return _canvas.measure(layoutFor(measured, request, true), width, &scope).height();
}

// Runs during layout, so it reads the strip's present state each time; this is why a change of
// that state only needs to invalidate the canvas.
LayoutBox ChordProSheetView::stripBox(const SheetComposition& composition, double width, LineContext& ctx) {
    auto* strip = _services.strip;
    const auto& settings = composition.lineSettings;
    ChordDiagramInputs in{.instrument = settings.instrumentMode,
                          .capo = composition.capoInstrument ? composition.capoInEffect : 0,
                          .rootOnly = settings.instrumentMode == InstrumentMode::bass && strip->rootOnly.value()};
    bool loading = false;
    // Only fretted instruments wait for diagram data. Until it is ready the strip is laid out as
    // loading, and the loaded signal brings a second layout.
    if (auto fretted = frettedInstrument(settings.instrumentMode)) {
        in.data = strip->data.ready(*fretted);
        in.choices = strip->choices.choicesFor(*fretted);
        loading = !in.data;
    }
    auto authored = AuthoredChordShapes::of(composition.document, frettedInstrument(settings.instrumentMode),
                                            composition.shapeTransposition);
    // The inputs only point at this local, so the tiles have to be made before the function
    // returns.
    in.authored = &authored;
    auto tiles = chordTiles(composition.stripChords, composition.diagramNames, in);
    auto title = pick(_services.messages.current(), chord_texts::chords);
    return layoutChordStrip(tiles, settings.instrumentMode, strip->expanded.get(), loading, title, width, ctx);
}

// Buttons are added in the order they appear from left to right, and placeControls relies on that.
// With no strip service, no composition or no chords, the list ends up empty.
void ChordProSheetView::rebuildStripButtons() {
    // Managed: taken out of the layer, each button goes.
    for (auto* b : _stripButtons) _controls.remove(*b);
    _stripButtons.clear();
    auto* strip = _services.strip;
    if (!strip || !_composition || _composition->stripChords.empty()) return;
    const auto& l10n = _services.messages.current();
    const auto& s = _composition->lineSettings;
    auto add = [&](const std::string& name, const std::string& glyph, const TriText& tip, bool primary,
                   std::function<void()> fn) {
        auto* button = makeStripButton(name, glyph, pick(l10n, tip), primary, [fn = std::move(fn)] {
            // The action lays the strip out again, buttons included: leave the click first.
            Glib::signal_idle().connect_once(fn);
        });
        _controls.put(*button, 0, 0);
        button->set_no_show_all(true);
        _stripButtons.push_back(button);
    };
    // The actions run from idle, when the view may already be gone. Each one tests this flag
    // before it touches the strip or the view.
    auto alive = _alive;
    if (s.instrumentMode == InstrumentMode::bass) {
        bool on = strip->rootOnly.value();
        add("chord_strip_bass_root_only", on ? "adjust" : "scatter_plot",
            on ? chord_texts::wholeArpeggio : chord_texts::onlyTheNote, on, [strip, alive] {
                if (*alive) strip->rootOnly.toggle();
            });
    }
    // One or two chords get no row toggle; it first appears with three.
    if (_composition->stripChords.size() > 2) {
        bool expanded = strip->expanded.get();
        add("chord_strip_rows", expanded ? "unfold_less" : "unfold_more",
            expanded ? chord_texts::showInOneRow : chord_texts::showAll, false, [strip, alive] {
                if (*alive) strip->expanded.set(!strip->expanded.get());
            });
    }
    bool pinned = s.pinChordDiagrams;
    add("chord_strip_pin", "push_pin", pinned ? chord_texts::letItScroll : chord_texts::keepVisible, pinned,
        [this, alive] {
            if (*alive) _stripPin.emit();
        });
    if (_content.stripClosable) {
        add("chord_strip_close", "close", chord_texts::closeStrip, false, [this, alive] {
            if (*alive) _stripClose.emit();
        });
    }
}

// Chips form a pool that grows on demand and doesn't shrink: asking for index 4 with two chips
// present makes slots 2, 3 and 4. Scrolling thus reuses widgets instead of creating them, and
// placeChips hides the ones left over.
Gtk::Button& ChordProSheetView::chipButton(std::size_t index) {
    while (_chipButtons.size() <= index) {
        auto* chip = Gtk::make_managed<Gtk::Button>();
        chip->set_name("chord_chip");
        chip->set_relief(Gtk::RELIEF_NONE);
        // One parsed style for every chip of every sheet: a sheet has as many
        // chips as chords on screen, and parsing it for each was most of the
        // cost of laying a new page out.
        static const Glib::RefPtr<Gtk::CssProvider> chipCss = [] {
            auto css = Gtk::CssProvider::create();
            css->load_from_data(
                "button { background: transparent; border: none; box-shadow: none; padding: 0; min-width: 0;"
                " min-height: 0; border-radius: 6px; }"
                "button:hover { background-color: alpha(currentColor, 0.06); }");
            return css;
        }();
        chip->get_style_context()->add_provider(chipCss, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
        // A chip is tied to its slot, not to a chord, because the chord under it changes with each
        // scroll. The click looks up the current hit, and the bound check covers a pool that is
        // longer than the list of hits.
        std::size_t slot = _chipButtons.size();
        chip->signal_clicked().connect([this, slot] {
            if (slot >= _chipHits.size()) return;
            // Copied, since a placement that happens before the idle call clears the list.
            auto hit = _chipHits[slot];
            // Opening a sheet may lay the page out again: leave the click first.
            Glib::signal_idle().connect_once([this, alive = _alive, hit] {
                if (*alive) emitChordTap(hit);
            });
        });
        _controls.put(*chip, 0, 0);
        chip->set_no_show_all(true);
        _chipButtons.push_back(chip);
    }
    return *_chipButtons[index];
}

// Emits the name to look the diagram up under, together with the name as shown. The names for the
// key at the tapped line come first, then the composition's general table, and a name found in
// neither is looked up as it stands.
void ChordProSheetView::emitChordTap(const ChordHit& hit) {
    std::string name = hit.displayName;
    if (_composition) {
        // A degree names another chord after a key change: look it up under
        // the key in effect on the tapped line.
        if (auto key = keyAtSheetY(hit.rect.y + hit.rect.height / 2)) {
            // The middle of the hit is used, so that a chord touching the edge of its block still
            // falls inside it.
            auto names = _composition->nashvilleNamesFor(key);
            if (auto it = names.find(name); it != names.end()) {
                _chordTapped.emit(it->second, hit.displayName);
                return;
            }
        }
        auto it = _composition->diagramNames.find(name);
        if (it != _composition->diagramNames.end()) name = it->second;
    }
    _chordTapped.emit(name, hit.displayName);
}

// Takes sheet coordinates, not viewport ones. Gives nothing unless degrees are shown, and nothing
// for a height outside the blocks that carry a line.
std::optional<std::string> ChordProSheetView::keyAtSheetY(double y) const {
    if (!_composition || !_composition->degreesShown()) return std::nullopt;
    const auto& keys = _composition->keysPerLine;
    for (const auto& b : _canvas.displayList().pageBlocks()) {
        // The lower edge is excluded: a block at 100 with height 20 covers 100 up to but not
        // including 120, so two adjoining blocks never both match.
        if (y < b.top || y >= b.top + b.height || !b.lineIndex) continue;
        auto i = static_cast<std::size_t>(*b.lineIndex);
        return i < keys.size() ? keys[i] : std::nullopt;
    }
    return std::nullopt;
}

// Puts a button over each chord in view, so that chords can be reached as widgets. The hit list is
// filled in step with the chips, entry by entry, because a chip finds its chord by slot number.
void ChordProSheetView::placeChips(const DisplayList& list, double offset) {
    std::size_t used = 0;
    _chipHits.clear();
    if (_canvas.scope().chordTaps) {
        double height = _canvas.viewportHeight();
        auto band = _canvas.pinnedBand();
        auto shift = _canvas.pinnedBandShift();
        const auto& l10n = _services.messages.current();
        for (const auto& hit : list.hits()) {
            // From sheet to viewport: a chord at 500 with the sheet scrolled by 420 lies at 80. If
            // the strip is pinned at 0 and is 90 px high, a chord of the lines at 80 is covered by
            // it and gets no chip, while the strip's own chords are moved along with the strip.
            double y = hit.rect.y - offset;
            bool inBand = band && hit.rect.y >= band->y && hit.rect.bottom() <= band->bottom() + 0.5;
            if (shift && inBand) {
                y += *shift;
            } else if (shift && y < _canvas.pinnedTop() + band->height) {
                continue;  // under the pinned strip
            }
            // Chords wholly above or below the viewport take no chip, which keeps the pool near
            // the number of chords on screen.
            if (y + hit.rect.height < 0 || y > height) continue;
            auto& chip = chipButton(used++);
            _chipHits.push_back(hit);
            // Announced as a button named by the chord, with what it opens.
            chip.get_accessible()->set_name(hit.displayName);
            chip.get_accessible()->set_description(pick(l10n, chord_texts::chordDiagram));
            chip.set_tooltip_text(pick(l10n, chord_texts::chordDiagram));
            // Rounded up, so a fractional width such as 23.2 becomes 24 and the button isn't
            // narrower than the drawn chord.
            chip.set_size_request(static_cast<int>(std::ceil(hit.rect.width)), static_cast<int>(std::ceil(hit.rect.height)));
            _controls.move(chip, static_cast<int>(hit.rect.x), static_cast<int>(y));
            chip.show();
        }
    }
    for (std::size_t i = used; i < _chipButtons.size(); ++i) _chipButtons[i]->hide();
}

// Banners are made in the order of the composition's proposals, because a proposal slot refers to
// its banner by index. Without a theme none are made, and the layout then counts their height as
// 0.
void ChordProSheetView::rebuildControls() {
    for (auto& b : _banners) _controls.remove(*b);
    _banners.clear();
    auto theme = _services.theme.get();
    if (_composition && theme) {
        const auto& l10n = _services.messages.current();
        for (const auto& anchor : _composition->proposals) {
            auto banner = std::make_unique<KeyChangeBanner>(proposalBannerOf(*_composition, anchor.proposal), l10n,
                                                            *theme);
            // A copy for the handlers, which therefore don't depend on the composition that the
            // anchor belongs to.
            auto proposal = anchor.proposal;
            banner->noButton().signal_clicked().connect([this, proposal] { _answered.emit(proposal, false); });
            banner->yesButton().signal_clicked().connect([this, proposal] { _answered.emit(proposal, true); });
            _controls.put(*banner, 0, 0);
            banner->set_no_show_all(true);
            banner->hide();
            _banners.push_back(std::move(banner));
        }
    }
    rebuildCover();
    rebuildStripButtons();
    if (_sourceLabel) {
        _sourceButton.set_tooltip_text(_sourceLink.value_or(""));
        _sourceButton.get_accessible()->set_name(*_sourceLabel);
    }
}

void ChordProSheetView::rebuildCover() {
    if (!_content.score || !_content.covers || !_services.theme.get()) {
        // Covers hidden: no image and no search state, even while a fetch runs.
        _coverResult.reset();
        return;
    }
    // The cover button is made once and kept through later compositions. Like the other controls
    // it is shown by placeControls, when the layout has a slot for it.
    if (!_cover) {
        _cover = std::make_unique<SheetCover>(_services.covers, _services.theme, _services.messages);
        _cover->signal_clicked().connect([this] { _coverActivated.emit(); });
        _controls.put(*_cover, 0, 0);
        _cover->set_no_show_all(true);
    }
    const std::string& uuid = _content.score->uuid();
    // The search state belongs to one version of the song. It is kept while the uuid stays the
    // same, so composing again for a theme or language change doesn't lose it, and is replaced
    // when another version comes.
    if (!_services.coverResults.expired() && (!_coverResult || _coverResult->versionUuid() != uuid)) {
        _coverResult = std::make_unique<SheetCoverResult>(_services.coverResults, uuid);
        _coverResult->signalChanged().connect(sigc::mem_fun(*this, &ChordProSheetView::showCover));
    }
    showCover();
}

// Called on each rebuild and whenever the search result changes. It only updates the cover
// widget's content; its position and visibility are left to placeControls.
void ChordProSheetView::showCover() {
    if (!_cover || !_content.score) return;
    std::optional<CoverResultValue> result;
    if (_coverResult) result = _coverResult->value();
    auto state = sheetCoverStateOf(result, _content.score->coverArtPath(), _coverResult && _coverResult->requested(),
                                   _content.coverInteractive);
    _cover->setCover(*_content.score, _content.coverInteractive, std::move(state));
}

void ChordProSheetView::setPinnedTop(double top) {
    if (top == _canvas.pinnedTop()) return;
    _canvas.setPinnedTop(top);
    placeControls();
}

// Each pass decides anew what is visible: a control with a slot is moved and shown, and whatever
// no slot claimed is hidden at the end. Slots are in sheet coordinates, so the scroll offset is
// taken off.
void ChordProSheetView::placeControls() {
    const auto& list = _canvas.displayList();
    double offset = _canvas.offset();
    bool cover = false, source = false, strip = false;
    std::vector<bool> shown(_banners.size(), false);
    for (const auto& slot : list.slots()) {
        Gtk::Widget* widget = nullptr;
        if (slot.kind == SlotKind::cover && _cover) {
            widget = _cover.get();
            cover = true;
        } else if (slot.kind == SlotKind::sourceLink && _sourceLink) {
            widget = &_sourceButton;
            source = true;
        } else if (slot.kind == SlotKind::chordStrip) {
            // The buttons end at the strip's trailing edge, the last one 12 px past it.
            bool pinned = _composition && _composition->lineSettings.pinChordDiagrams;
            const auto* region = list.region("chord_strip");
            // Set before the chips are placed, because placeChips reads the band and its shift
            // from the canvas.
            _canvas.setPinnedBand(pinned && region ? std::optional<Rect>(region->rect) : std::nullopt);
            double top = slot.rect.y - offset;
            // A pinned strip scrolls until it reaches the pinned top and then stays. With the slot
            // at 200 and the pinned top at 0, an offset of 50 gives 150, and an offset of 350
            // gives -150, which is raised to 0.
            if (pinned) top = std::max(top, _canvas.pinnedTop());
            // Each button takes 44 px. With a trailing edge at 388 and three buttons the first
            // starts at 388 + 12 - 132 = 268, and the last ends at 400.
            double x = slot.rect.right() + 12 - 44.0 * static_cast<double>(_stripButtons.size());
            for (auto* b : _stripButtons) {
                _controls.move(*b, static_cast<int>(x), static_cast<int>(top + (slot.rect.height - 44) / 2));
                b->show();
                x += 44;
            }
            strip = true;
            continue;
        } else if (slot.kind == SlotKind::proposal && slot.index >= 0 &&
                   static_cast<std::size_t>(slot.index) < _banners.size()) {
            auto& banner = *_banners[static_cast<std::size_t>(slot.index)];
            // Measured before it was styled, a banner may need more room: lay out again.
            if (std::abs(banner.heightFor(slot.rect.width) - slot.rect.height) > 0.5 && !_remeasure) {
                _remeasure = true;
                Glib::signal_idle().connect_once([this, alive = _alive] {
                    if (!*alive) return;
                    _canvas.invalidate();
                    _remeasure = false;
                });
            }
            widget = &banner;
            shown[static_cast<std::size_t>(slot.index)] = true;
        }
        if (!widget) continue;
        // The cover scrolls under a pinned strip, as the lines do.
        const auto& band = _canvas.pinnedBand();
        if (widget == _cover.get() && band && _canvas.pinnedBandShift() &&
            slot.rect.y - offset < _canvas.pinnedTop() + band->height) {
            widget->hide();
            continue;
        }
        widget->set_size_request(static_cast<int>(slot.rect.width), static_cast<int>(slot.rect.height));
        _controls.move(*widget, static_cast<int>(slot.rect.x), static_cast<int>(slot.rect.y - offset));
        widget->show();
    }
    if (_cover && !cover) _cover->hide();
    if (!source) _sourceButton.hide();
    if (!strip) {
        // Without a strip in the layout, a band left from an earlier one would go on hiding chords
        // and the cover beneath it.
        _canvas.setPinnedBand(std::nullopt);
        for (auto* b : _stripButtons) b->hide();
    }
    placeChips(list, offset);
    // The header has no slot: its place comes from what the last layout stored. The width is still
    // 0 until a layout has measured it, and then there is nothing to place yet.
    if (_header && _headerWidth > 0) {
        _header->set_size_request(static_cast<int>(_headerWidth), static_cast<int>(_headerHeight));
        _controls.move(*_header, static_cast<int>(_headerX), static_cast<int>(_headerY - offset));
    }
    for (std::size_t i = 0; i < _banners.size(); ++i) {
        if (!shown[i]) _banners[i]->hide();
    }
}

}  // namespace bramet
