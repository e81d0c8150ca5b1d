/*
 * Wraps a GtkSourceView, built directly on the controller's buffer, so the widget and the
 * controller edit the same text. The constructor applies fixed styling, connects the redraw and
 * colour handlers, and finishes by applying the controller's current mode. The hint is not part of
 * the buffer; it is painted over the empty field on each draw. The controller is held by reference
 * and must outlive the view.
 */
#include "features/editor/presentation/widgets/chordpro_source_view.hpp"

#include <gdkmm/general.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <gtksourceview/gtksource.h>
#include <pangomm/layout.h>

namespace bramet {

namespace {

GtkTextView* newSourceView(ChordProHighlightController& controller) {
    GtkWidget* view = gtk_source_view_new_with_buffer(controller.sourceBuffer());
    return GTK_TEXT_VIEW(view);
}

}  // namespace

ChordProSourceView::ChordProSourceView(ChordProHighlightController& controller)
    : Gtk::TextView(newSourceView(controller)), _controller(controller) {
    set_name("editor_text_view");
    get_style_context()->add_class("editor-text");
    // Created on first use and shared by every view, so the CSS is parsed once.
    static const Glib::RefPtr<Gtk::CssProvider> css = [] {
        auto provider = Gtk::CssProvider::create();
        provider->load_from_data(
            "textview.editor-text { font-family: monospace; font-size: 16px; }"
            "textview.editor-text text { background-color: transparent; }"
            "textview.editor-text { background-color: transparent; }");
        return provider;
    }();
    get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // Line height 1.5 at 16 px: 4 px above and below each line.
    set_pixels_above_lines(4);
    set_pixels_below_lines(4);
    set_left_margin(20);
    set_right_margin(20);
    set_top_margin(20);
    set_bottom_margin(120);
    // Tab moves the focus on instead of inserting a tab character.
    set_accepts_tab(false);
    set_input_hints(Gtk::INPUT_HINT_NO_SPELLCHECK);
    gtk_source_view_set_auto_indent(GTK_SOURCE_VIEW(gobj()), FALSE);
    gtk_source_view_set_show_line_numbers(GTK_SOURCE_VIEW(gobj()), FALSE);
    // The true connects it after the default handler, so the hint is painted on top of the field's
    // own drawing.
    signal_draw().connect(sigc::mem_fun(*this, &ChordProSourceView::drawHint), true);
    signal_style_updated().connect([this] {
        _controller.tags().updateColors(*this);
        queue_draw();
    });
    _controller.tags().updateColors(*this);
    // The controller outlives the view (the session keeps it): the view's
    // end ends the connection.
    _controller.signalTextChanged().connect(sigc::track_obj(
        [this] {
            // The first character typed must erase the hint and deleting the last one must bring
            // it back.
            if (!_hint.empty()) queue_draw();
        },
        *this));
    applyMode(_controller.mode());
}

void ChordProSourceView::setHint(std::string hint) {
    _hint = std::move(hint);
    queue_draw();
}

void ChordProSourceView::applyMode(EditMode mode) {
    set_wrap_mode(mode == EditMode::visual ? Gtk::WRAP_NONE : Gtk::WRAP_WORD_CHAR);
    queue_draw();
}

bool ChordProSourceView::drawHint(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (_hint.empty() || get_buffer()->size() > 0) return false;
    int x = 0;
    int y = 0;
    // Starts at x 20 and y 20 + 4 = 24, where the first line's text would sit.
    buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, get_left_margin(), get_top_margin() + get_pixels_above_lines(),
                            x, y);
    auto layout = create_pango_layout(_hint);
    // Pango wants its own units: a 640 px wide view wraps at 600 px times Pango::SCALE. The left
    // margin counts twice because both sides are set alike.
    layout->set_width((get_allocated_width() - 2 * get_left_margin()) * Pango::SCALE);
    layout->set_wrap(Pango::WRAP_WORD_CHAR);
    Gdk::RGBA color = get_style_context()->get_color(get_state_flags());
    // Stronger in visual mode, where the empty field is the first thing a new user meets.
    color.set_alpha(_controller.mode() == EditMode::visual ? 0.6 : 0.4);
    cr->save();
    Gdk::Cairo::set_source_rgba(cr, color);
    cr->move_to(x, y);
    layout->show_in_cairo_context(cr);
    cr->restore();
    return false;
}

}  // namespace bramet
