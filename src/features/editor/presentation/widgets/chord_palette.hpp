#pragma once

// The one-row pill of the editor toolbar from which chords and section
// headings go into the text: the chord face (the song's chords and its key's,
// or the variants of the chord under the caret), the section face, and the
// edit face (move and remove the chord under the caret). Its buttons never
// take the keyboard focus, so the caret stays in the text. The chord list is
// recomputed at most once per frame and only when its inputs changed.
// Main thread only.

#include <functional>
#include <optional>
#include <set>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include "core/providers/observable.hpp"
#include "features/editor/domain/chord_palette_list.hpp"
#include "core/domain/score_enums.hpp"
#include "l10n/app_messages.hpp"

namespace bramet {

struct ChordPaletteCallbacks {
    std::function<void(const MusicalChord&)> onChordSelected;
    std::function<void()> onMoveLeft;
    std::function<void()> onMoveRight;
    std::function<void()> onRemove;
    std::function<void(const std::string&)> onSection;
    std::function<void()> onComment;
};

struct ChordPaletteInputs {
    std::string musicalKey;
    std::optional<MusicalChord> chordUnderCursor;
    ChordNotation notation = ChordNotation::angloSaxon;
    PreferredAccidentals accidentals = PreferredAccidentals::automatic;

    bool operator==(const ChordPaletteInputs&) const = default;
};

class ChordPalette : public Gtk::Box {
public:
    // `awake` false: nothing is built until setAwake(true) (a palette that
    // starts hidden, as the editor's does until the text has the focus).
    ChordPalette(AppMessages& messages, Observable<std::string>& songText, ChordPaletteCallbacks callbacks,
                 bool awake = true);
    ~ChordPalette() override;

    void setInputs(ChordPaletteInputs inputs);
    // Asleep, changes only mark the buttons out of date; waking builds them
    // at once when they are, so the first frame that shows the palette has them.
    void setAwake(bool awake);

private:
    enum class Face { chords, sections, editing };

    Face face() const;
    void scheduleRebuild();
    void rebuild();
    void fillChords();
    void fillSections();
    void fillEditing();
    Gtk::Button& addButton(Gtk::Box& box, const std::string& label, const std::string& icon,
                           const std::string& tooltip, std::function<void()> action);
    void animateIn(Gtk::Button& button);

    AppMessages& _messages;
    Observable<std::string>& _songText;
    ChordPaletteCallbacks _callbacks;
    ChordPaletteInputs _inputs;
    bool _showAllChords = false;
    bool _editing = false;
    bool _showSections = false;

    Gtk::Button _leading;
    Gtk::Separator _divider{Gtk::ORIENTATION_VERTICAL};
    Gtk::ScrolledWindow _scroller;
    Gtk::Box* _row = nullptr;
    Gtk::Box _trailing{Gtk::ORIENTATION_HORIZONTAL, 4};

    // The inputs the shown list was built from, so a frame with no change costs nothing.
    struct Shown {
        Face face;
        std::string text;
        ChordPaletteInputs inputs;
        bool showAll;
        std::string locale;
        bool operator==(const Shown&) const = default;
    };
    std::optional<Shown> _shown;
    std::set<std::string> _chordKeys;  // chords already on screen: only new ones animate
    guint _tick = 0;
    bool _awake = true;
    bool _stale = false;  // asleep, something changed that the buttons do not show yet
    sigc::connection _textConnection;
    sigc::connection _messagesConnection;
};

}  // namespace bramet
