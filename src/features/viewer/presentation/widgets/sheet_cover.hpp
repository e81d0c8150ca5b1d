#pragma once

// The cover in the sheet's full header: the cover image at 80 px (the
// progress square while its automatic search runs, the generated cover
// without one), a cloud-off mark over its corner when the search failed,
// and a button the user taps to open the cover page. While searching or
// failed it is named by that state, and each change of its name is
// announced by screen readers. Main thread only.

#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>

#include <memory>

#include "core/presentation/widgets/paint_layer.hpp"
#include "core/presentation/widgets/cover_art_image.hpp"
#include "features/songs/domain/models/score.hpp"
#include "features/viewer/presentation/providers/sheet_cover_result.hpp"
#include "l10n/app_messages.hpp"

namespace bramet {

class SheetCover : public Gtk::Button {
public:
    static constexpr double kSize = 80;

    SheetCover(CoverCache& cache, ThemeDataHolder& theme, AppMessages& messages);
    ~SheetCover() override;

    void setCover(const Score& score, bool interactive, SheetCoverState state);

    const SheetCoverState& state() const { return _state; }
    CoverArtImage& image() { return *_image; }
    bool failureMarkShown() const { return _mark.get_visible(); }

private:
    void relabel();

    AppMessages& _messages;
    ThemeDataHolder& _theme;
    Gtk::Overlay _overlay;
    std::unique_ptr<CoverArtImage> _image;
    PaintLayer _mark;  // over the cover, without taking its taps
    SheetCoverState _state;
    std::string _title;
    sigc::connection _messagesConnection;
};

}  // namespace bramet
