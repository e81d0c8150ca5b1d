#pragma once

// ChordTapScope: who answers a tap on a chord of the sheet. The song screen
// puts a handler on the widget that holds its viewer; the viewer's chord
// chips and diagram strip ask ChordTapScope::of(*this) for the nearest one
// above them, and do nothing when there is none (live mode). Main thread only.

#include <functional>
#include <optional>
#include <string>

#include "features/songs/domain/models/chord_diagram/chord_voicing.hpp"

namespace Gtk {
class Widget;
}

namespace bramet {

class ChordTapScope {
public:
    using Handler = std::function<void(const std::string& chord, const std::optional<ChordVoicing>& voicing)>;

    // Puts `handler` on `holder` (replacing one already there) for as long
    // as `holder` lives; an empty handler takes it away.
    static void attach(Gtk::Widget& holder, Handler handler);
    // The handler of the nearest holder above `widget` (itself included), or none.
    static const Handler* of(const Gtk::Widget& widget);
};

}  // namespace bramet
