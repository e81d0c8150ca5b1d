/*
 * Draws one chord for the instrument in use and rebuilds its whole content whenever something it
 * depends on changes. The body of the sheet subscribes to the holders its instrument needs, then
 * builds itself once. Every build starts from an empty box, reads the holders afresh and ends in a
 * spinner, a notice, or a diagram with its controls. Clicks that change something write to a
 * holder from an idle callback, and that holder's change signal brings the next build.
 */
#include "features/scores/presentation/viewer/widgets/chord_diagram_sheet.hpp"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/togglebutton.h>

#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "features/scores/domain/utils/chords/chord_parser.hpp"
#include "features/scores/presentation/viewer/diagrams/chord_tiles.hpp"
#include "features/scores/presentation/viewer/paint/sheet_painter.hpp"
#include "features/scores/presentation/viewer/paint/sheet_theme.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

constexpr TriText kShape{"Shape ", "Posición ", "Posizione "};
constexpr TriText kYours{"Yours ", "Tuya ", "Tua "};
constexpr TriText kNoShape{"No position of this chord is known yet.", "Aún no se conoce ninguna posición de este acorde.",
                           "Non si conosce ancora nessuna posizione di questo accordo."};
constexpr TriText kRootOnlyOn{"Show the whole arpeggio", "Mostrar todo el arpegio", "Mostra tutto l'arpeggio"};
constexpr TriText kRootOnlyOff{"Show only the note to play", "Mostrar solo la nota que se toca",
                               "Mostra solo la nota da suonare"};
constexpr TriText kChord{"Chord ", "Acorde ", "Accordo "};

// A diagram drawn from its primitives, scaled as a whole.
class DiagramArea : public Gtk::DrawingArea {
public:
    DiagramArea(ThemeDataHolder& theme, LayoutBox box, double scale) : _theme(theme), _box(std::move(box)), _scale(scale) {
        set_name("chord_diagram");
        // Measured from _box because box has just been moved from. Fractions of a pixel are cut: a
        // width of 100.5 at scale 1.6 is 160.8 and asks for 160.
        set_size_request(static_cast<int>(_box.width * scale), static_cast<int>(_box.height * scale));
        set_halign(Gtk::ALIGN_CENTER);
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        auto theme = _theme.get();
        auto palette = theme ? sheetPaletteOf(*theme) : SheetPalette::light();
        cr->scale(_scale, _scale);
        paintPrimitives(_box.items, cr->cobj(), palette);
        return true;
    }

private:
    ThemeDataHolder& _theme;
    LayoutBox _box;
    double _scale;
};

class ChordDiagramBody : public Gtk::Box {
public:
    ChordDiagramBody(ChordDiagramServices services, ChordDiagramRequest request)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16), _services(services), _request(std::move(request)) {
        set_name("chord_diagram_body");
        set_margin_top(16);
        set_margin_bottom(24);
        // Subscriptions depend on the instrument: a fretted one can change through loaded data or
        // a chosen position, the bass through the root-only flag. Any other instrument gets none
        // and is built once.
        if (auto fretted = frettedInstrument(_request.instrument)) {
            _fretted = *fretted;
            _connections.push_back(_services.data.signalLoaded().connect([this](FrettedInstrument i) {
                if (i == _fretted) rebuild();
            }));
            _connections.push_back(_services.choices.state().signalChanged().connect(
                [this](const ChordPositionChoices::Value&) { rebuild(); }));
        } else if (_request.instrument == InstrumentMode::bass) {
            _connections.push_back(_services.rootOnly.state().signalChanged().connect([this](bool) { rebuild(); }));
        }
        rebuild();
    }
    ~ChordDiagramBody() override {
        *_alive = false;
        // The holders live outside the body and these lambdas hold a bare this, so a connection
        // left open would call into a destroyed body.
        for (auto& c : _connections) c.disconnect();
    }

private:
    void clear() {
        for (auto* child : get_children()) {
            // Taken out first, then deleted by hand: the children are made with plain new, so
            // removal alone does not free them.
            remove(*child);
            delete child;
        }
    }

    void rebuild() {
        clear();
        const auto& l10n = _services.messages.current();
        ChordDiagramInputs in{.instrument = _request.instrument,
                              .capo = _request.capo,
                              .rootOnly = _services.rootOnly.value()};
        if (_fretted) {
            in.data = _services.data.ready(*_fretted);
            in.choices = _services.choices.choicesFor(*_fretted);
            // Neither ready nor failed means still loading: show the spinner and stop, and the
            // load signal runs this again. After a failure the build goes on without data.
            if (!in.data && !_services.data.failed(*_fretted)) {
                auto* spinner = new Gtk::Spinner();
                spinner->start();
                pack_start(*spinner, Gtk::PACK_SHRINK);
                show_all();
                return;
            }
        }
        std::optional<LayoutBox> box;
        std::optional<ChordDiagramMatch> match;
        std::optional<MusicalChord> chord;
        try {
            // A name that cannot be parsed throws; chord then stays empty, no box is made and the
            // notice appears.
            chord = ChordParser::parse(_request.diagramName);
        } catch (const std::exception&) {
        }
        if (_fretted && in.data && chord) {
            match = in.choices.lookup(*in.data, *_fretted, *chord, _request.authored);
            if (match && !match->voicings.empty()) {
                // The index is held within the voicings found now: with 4 of them, 7 becomes 3 and
                // -1 becomes 0. The check for an empty list must come first, as the upper bound
                // would otherwise be -1, below the lower one.
                int index = std::clamp(in.choices.indexIn(*match, *chord), 0,
                                       static_cast<int>(match->voicings.size()) - 1);
                box = fretboardBox(match->voicings[static_cast<std::size_t>(index)], _request.capo,
                                   in.data->stringCount(*_fretted));
                _selected = index;
            }
        } else if (chord) {
            // Also reached by a fretted instrument whose data failed to load, with in.data empty.
            // Loaded data without a match does not come here and ends in the notice.
            box = chordDiagramBox(_request.diagramName, _request.shown, in);
        }
        if (!box) {
            auto* notice = new Gtk::Label(pick(l10n, kNoShape));
            notice->set_name("chord_diagram_notice");
            notice->get_style_context()->add_class("dim-label");
            pack_start(*notice, Gtk::PACK_SHRINK);
            show_all();
            return;
        }
        auto* area = new DiagramArea(_services.theme, *box, _request.instrument == InstrumentMode::keyboard ? 1.7 / 1.25 : 1.6);
        area->get_accessible()->set_name(pick(l10n, kChord) + _request.shown);
        pack_start(*area, Gtk::PACK_SHRINK);
        if (match && match->voicings.size() > 1) {
            auto* chips = new Gtk::FlowBox();
            chips->set_name("chord_positions");
            chips->set_selection_mode(Gtk::SELECTION_NONE);
            chips->set_halign(Gtk::ALIGN_CENTER);
            chips->set_max_children_per_line(8);
            int own = static_cast<int>(match->customShapeIds.size());
            auto texts = positionChipTexts(l10n, static_cast<int>(match->voicings.size()), own);
            for (std::size_t i = 0; i < texts.size(); ++i) {
                auto* chip = new Gtk::ToggleButton(texts[i]);
                chip->set_name("chord_position_" + std::to_string(i + 1));
                // Set before the handler is connected, because GTK emits clicked when the active
                // state is changed in code.
                chip->set_active(static_cast<int>(i) == _selected);
                auto key = ChordDiagramRepository::preferenceKey(*chord);
                int index = static_cast<int>(i);
                // key and the saved form are copied into the handler, since match and chord are
                // locals gone by the time of a click. Without both of them there is no choice to
                // store.
                chip->signal_clicked().connect([this, index, key, saved = match->savedFor(index)] {
                    if (index == _selected || !key || !saved) return;
                    // Deferred: choosing rebuilds this very body.
                    Glib::signal_idle().connect_once([this, alive = _alive, key, saved] {
                        // The sheet may close between the click and the idle call; alive outlives
                        // the body and tells. _fretted is set here, as chips are built only from a
                        // match.
                        if (*alive) _services.choices.choose(*_fretted, *key, *saved);
                    });
                });
                chips->add(*chip);
            }
            pack_start(*chips, Gtk::PACK_SHRINK);
        }
        if (_request.instrument == InstrumentMode::bass) {
            bool on = _services.rootOnly.value();
            // The label names what a tap will do, not the state: while root-only is on, it offers
            // the whole arpeggio.
            auto* toggle = new Gtk::Button(pick(l10n, on ? kRootOnlyOn : kRootOnlyOff));
            toggle->set_name("chord_sheet_bass_root_only");
            toggle->set_relief(Gtk::RELIEF_NONE);
            toggle->set_halign(Gtk::ALIGN_CENTER);
            toggle->signal_clicked().connect([this] {
                Glib::signal_idle().connect_once([this, alive = _alive] {
                    if (*alive) _services.rootOnly.toggle();
                });
            });
            pack_start(*toggle, Gtk::PACK_SHRINK);
        }
        show_all();
    }

    ChordDiagramServices _services;
    ChordDiagramRequest _request;
    std::optional<FrettedInstrument> _fretted;
    int _selected = 0;
    std::vector<sigc::connection> _connections;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace

// The first positions - own texts are numbered as shapes, then the count starts again at 1. With 5
// positions and 2 own: Shape 1 to Shape 3, then Yours 1 and Yours 2. own must not exceed
// positions.
std::vector<std::string> positionChipTexts(const AppLocalizations& l10n, int positions, int own) {
    std::vector<std::string> out;
    int data = positions - own;
    for (int i = 0; i < positions; ++i) {
        out.push_back(i < data ? pick(l10n, kShape) + std::to_string(i + 1) : pick(l10n, kYours) + std::to_string(i - data + 1));
    }
    return out;
}

// The builder works on copies of services and request, but the objects that services refers to
// must outlive the sheet.
void showChordDiagramSheet(ChordDiagramServices services, ChordDiagramRequest request) {
    showBrametBottomSheet<bool>(services.host, [services, request](SheetRef<bool>) -> Gtk::Widget& {
        auto* body = Gtk::make_managed<ChordDiagramBody>(services, request);
        return *Gtk::make_managed<BrametBottomSheetFrame>(
            services.messages.current(),
            BrametBottomSheetFrame::Parts{.title = request.shown, .body = body});
    });
}

}  // namespace bramet
