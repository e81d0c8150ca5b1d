#pragma once

// The text tags that draw the editor's highlighting runs in a GTK text
// buffer, coloured from the theme's named colours (with Material defaults
// while a colour is not defined), light or dark. Re-tagging works per line
// so an edit re-colours only the lines it touched. Main thread only.

#include <array>

#include <gdkmm/rgba.h>
#include <glibmm/refptr.h>
#include <gtkmm/textbuffer.h>
#include <gtkmm/textiter.h>
#include <gtkmm/texttag.h>
#include <gtkmm/widget.h>

#include "features/editor/domain/chordpro_highlighting.hpp"

namespace bramet {

class HighlightTags {
public:
    explicit HighlightTags(const Glib::RefPtr<Gtk::TextBuffer>& buffer);

    // Reads the colours of `widget`'s style (call again when the theme changes).
    void updateColors(Gtk::Widget& widget);

    // Re-tags the lines first..last (inclusive, clamped to the buffer).
    void retagLines(int first, int last, EditMode mode);
    void retagAll(EditMode mode);

    const Glib::RefPtr<Gtk::TextTag>& tag(HighlightStyle style) const {
        return _tags[static_cast<std::size_t>(style)];
    }

private:
    Glib::RefPtr<Gtk::TextBuffer> _buffer;
    // Indexed by HighlightStyle; plain has no tag.
    std::array<Glib::RefPtr<Gtk::TextTag>, 6> _tags;
};

}  // namespace bramet
