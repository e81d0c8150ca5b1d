#pragma once

// A version's icon as a widget, drawn in the text colour of its place, so a
// muted row shows a muted icon. Main thread only.

#include <gtkmm/drawingarea.h>

#include "features/viewer/presentation/versions/version_display.hpp"

namespace bramet {

class VersionIconView : public Gtk::DrawingArea {
public:
    VersionIconView(VersionIcon icon, double size);
    void setIcon(VersionIcon icon);
    const VersionIcon& icon() const { return _icon; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    VersionIcon _icon;
    double _size;
};

}  // namespace bramet
