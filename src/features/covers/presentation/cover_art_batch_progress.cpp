/*
 * Shows a batch's state as wrapped text above a bar; setState builds the text once and uses it for
 * both the label and the accessible name.
 */
#include "features/covers/presentation/cover_art_batch_progress.hpp"

#include <atkmm/object.h>

#include "features/covers/presentation/cover_art_texts.hpp"

namespace bramet {

CoverArtBatchProgress::CoverArtBatchProgress() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
    _label.set_xalign(0);
    _label.set_line_wrap(true);
    pack_start(_label, Gtk::PACK_SHRINK);
    pack_start(_bar, Gtk::PACK_SHRINK);
    get_style_context()->add_class("cover-batch-progress");
    if (auto accessible = get_accessible()) accessible->set_role(Atk::ROLE_STATUSBAR);
    show_all_children();
}

double CoverArtBatchProgress::fractionOf(const BatchCoverFetchState& state) {
    // A total of 0 gives an empty bar instead of a division by zero. The cast keeps the fraction:
    // 3 of 4 gives 0.75, where integer division would give 0. The clamp holds a processed count
    // above the total at 1.
    if (state.total < 1) return 0;
    return std::clamp(static_cast<double>(state.processedCount) / state.total, 0.0, 1.0);
}

void CoverArtBatchProgress::setState(const BatchCoverFetchState& state, const std::string& localeName) {
    const std::string text = coverBatchProgressText(localeName, state);
    _label.set_text(text);
    _bar.set_fraction(fractionOf(state));
    // A status bar's name change is what screen readers announce.
    if (auto accessible = get_accessible()) accessible->set_name(text);
}

}  // namespace bramet
