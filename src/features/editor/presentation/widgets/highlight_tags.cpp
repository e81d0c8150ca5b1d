/*
 * Draws highlighting runs as tagged spans of a GTK text buffer. The constructor registers one tag
 * for each style but plain, updateColors then colours the tags from a widget's theme, and
 * retagLines clears a range and applies the tags afresh from highlightRuns. Tagged text refers to
 * the shared tag objects, so a colour change shows without tagging the lines again.
 */
#include "features/editor/presentation/widgets/highlight_tags.hpp"

#include <algorithm>

#include <gtkmm/stylecontext.h>
#include <gtkmm/texttagtable.h>
#include <pangomm/attributes.h>

#include "core/text/text.hpp"

namespace bramet {

namespace {

struct RoleColors {
    const char* background;
    const char* foreground;
    // Material baseline tones, light then dark, while the theme does not define the role.
    const char* lightBackground;
    const char* lightForeground;
    const char* darkBackground;
    const char* darkForeground;
};

// Indexed by HighlightStyle (plain unused).
constexpr RoleColors kRoles[] = {
    {"", "", "", "", "", ""},
    {"primary_container", "on_primary_container", "#EADDFF", "#21005D", "#4F378B", "#EADDFF"},
    {"error_container", "on_error_container", "#F9DEDC", "#410E0B", "#8C1D18", "#F9DEDC"},
    {"error_container", "on_error_container", "#F9DEDC", "#410E0B", "#8C1D18", "#F9DEDC"},
    {"surface_container_highest", "on_surface_variant", "#E6E0E9", "#49454F", "#36343B", "#CAC4D0"},
    {"tertiary_container", "on_tertiary_container", "#FFD8E4", "#31111D", "#633B48", "#FFD8E4"},
};

// Has to keep the order and length of kRoles and HighlightStyle, because one index picks the name,
// the colours and the tag.
constexpr const char* kTagNames[] = {"", "hl-chord", "hl-invalid-chord", "hl-unclosed", "hl-annotation",
                                     "hl-directive"};

Gdk::RGBA lookup(const Glib::RefPtr<Gtk::StyleContext>& style, const char* name, const char* fallback) {
    Gdk::RGBA color;
    if (!style->lookup_color(name, color)) color.set(fallback);
    return color;
}

}  // namespace

HighlightTags::HighlightTags(const Glib::RefPtr<Gtk::TextBuffer>& buffer) : _buffer(buffer) {
    for (std::size_t i = 1; i < _tags.size(); ++i) {
        auto tag = Gtk::TextTag::create(kTagNames[i]);
        // An unclosed bracket has the same colours as an invalid chord, so the weight is what sets
        // the two apart.
        if (static_cast<HighlightStyle>(i) != HighlightStyle::unclosedBracket) {
            tag->property_weight() = Pango::WEIGHT_BOLD;
        }
        _buffer->get_tag_table()->add(tag);
        _tags[i] = tag;
    }
}

void HighlightTags::updateColors(Gtk::Widget& widget) {
    const auto style = widget.get_style_context();
    const Gdk::RGBA text = style->get_color(Gtk::STATE_FLAG_NORMAL);
    // Light text implies a dark theme: white text has brightness 1.0 and picks the dark fallbacks,
    // black text has 0 and picks the light ones.
    const bool dark = (0.299 * text.get_red() + 0.587 * text.get_green() + 0.114 * text.get_blue()) > 0.5;
    for (std::size_t i = 1; i < _tags.size(); ++i) {
        const RoleColors& role = kRoles[i];
        Gdk::RGBA background = lookup(style, role.background, dark ? role.darkBackground : role.lightBackground);
        background.set_alpha(180.0 / 255.0);
        _tags[i]->property_background_rgba() = background;
        _tags[i]->property_foreground_rgba() =
            lookup(style, role.foreground, dark ? role.darkForeground : role.lightForeground);
    }
}

void HighlightTags::retagLines(int first, int last, EditMode mode) {
    const int lineCount = _buffer->get_line_count();
    // A buffer has at least one line, so the upper bound stays at 0 or more. A reversed range
    // shrinks to one line: 5..2 in a ten-line buffer becomes 5..5.
    first = std::clamp(first, 0, lineCount - 1);
    last = std::clamp(last, first, lineCount - 1);
    Gtk::TextIter start = _buffer->get_iter_at_line(first);
    Gtk::TextIter end = _buffer->get_iter_at_line(last);
    // From a position already at a line end, forward_to_line_end runs on to the end of the next
    // line, so an empty line must be left as it is.
    if (!end.ends_line()) end.forward_to_line_end();
    for (std::size_t i = 1; i < _tags.size(); ++i) _buffer->remove_tag(_tags[i], start, end);
    for (int line = first; line <= last; ++line) {
        Gtk::TextIter lineStart = _buffer->get_iter_at_line(line);
        Gtk::TextIter lineEnd = lineStart;
        if (!lineEnd.ends_line()) lineEnd.forward_to_line_end();
        const std::u16string text = text::toUtf16(_buffer->get_text(lineStart, lineEnd, true).raw());
        const int lineOffset = lineStart.get_offset();
        for (const auto& run : highlightRuns(text, mode)) {
            if (run.style == HighlightStyle::plain) continue;
            // Runs count UTF-16 units while GTK offsets count code points. In a line starting at
            // offset 10 with one emoji before a bracket, the run starts at unit 2, which is code
            // point 1, so the tag starts at 11.
            const auto from = static_cast<int>(text::utf16ToCodePointOffset(text, run.start));
            const auto to = static_cast<int>(text::utf16ToCodePointOffset(text, run.start + run.length));
            _buffer->apply_tag(tag(run.style), _buffer->get_iter_at_offset(lineOffset + from),
                               _buffer->get_iter_at_offset(lineOffset + to));
        }
    }
}

void HighlightTags::retagAll(EditMode mode) { retagLines(0, _buffer->get_line_count() - 1, mode); }

}  // namespace bramet
