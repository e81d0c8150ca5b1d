#pragma once

// The app's metronome glyph at a size that grows on the beat (1.3 times
// while the pulse is on), in the text colour of its place. Main thread only.

#include <gtkmm/drawingarea.h>

namespace bramet {

class MetronomeGlyph : public Gtk::DrawingArea {
public:
    explicit MetronomeGlyph(double size = 28);
    void setPulse(bool pulse);
    bool pulse() const { return _pulse; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    double _size;
    bool _pulse = false;
};

}  // namespace bramet
