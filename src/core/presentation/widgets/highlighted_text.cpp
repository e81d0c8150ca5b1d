/*
 * Shows a label with the matches of a query highlighted. Text and query are kept so that the
 * highlight can be rebuilt from them, both when new text is shown and when the style changes,
 * because the attributes hold fixed colour values rather than theme names.
 */
#include "core/presentation/widgets/highlighted_text.hpp"

#include <pango/pango.h>

#include "core/presentation/widgets/highlight_ranges.hpp"
#include "core/presentation/widgets/style_colors.hpp"

namespace bramet {

namespace {
// Pango colour channels run from 0 to 65535, so a 0 to 1 value is scaled and rounded: 0.5 gives
// 32768 and 1.0 gives 65535.
guint16 channel(double v) { return static_cast<guint16>(v * 65535.0 + 0.5); }
}  // namespace

HighlightedText::HighlightedText(int maxLines) {
    set_xalign(0);
    set_ellipsize(Pango::ELLIPSIZE_END);
    if (maxLines > 1) {
        set_line_wrap(true);
        set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        set_lines(maxLines);
    } else {
        set_single_line_mode(true);
    }
}

void HighlightedText::show(const std::string& text, const std::string& query) {
    _text = text;
    _query = query;
    set_text(text);
    apply();
}

void HighlightedText::on_style_updated() {
    Gtk::Label::on_style_updated();
    apply();
}

void HighlightedText::apply() {
    PangoAttrList* list = pango_attr_list_new();
    const auto ranges = highlightRanges(_text, _query);
    if (!ranges.empty()) {
        const auto background = styleColor(*this, "primary_container");
        const auto foreground = styleColor(*this, "on_primary_container");
        for (const auto& r : ranges) {
            PangoAttribute* attrs[] = {
                pango_attr_weight_new(PANGO_WEIGHT_BOLD),
                pango_attr_background_new(channel(background.get_red()), channel(background.get_green()),
                                          channel(background.get_blue())),
                pango_attr_foreground_new(channel(foreground.get_red()), channel(foreground.get_green()),
                                          channel(foreground.get_blue())),
            };
            for (auto* a : attrs) {
                // Pango counts positions in UTF-8 bytes, as the ranges do: "an" in "Banana" gives
                // 1 to 3 and 3 to 5.
                a->start_index = static_cast<guint>(r.begin);
                a->end_index = static_cast<guint>(r.end);
                // The list takes ownership of the attribute, so it is not freed here.
                pango_attr_list_insert(list, a);
            }
        }
    }
    // Set even when nothing matched: the empty list clears the previous highlight. The label takes
    // its own reference, so ours is dropped next.
    gtk_label_set_attributes(GTK_LABEL(gobj()), list);
    pango_attr_list_unref(list);
}

}  // namespace bramet
