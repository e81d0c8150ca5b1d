#pragma once

// The ChordPro sheet on screen: one canvas that paints the laid-out sheet
// (header, lines, dividers, source note) and, over it, the few controls the
// sheet holds (the cover, the key-change banners, the source link) as GTK
// widgets placed on the rooms the layout reserves and moved with the
// scroll, so focus, tooltips and accessibility come with them. Everything
// is derived again from its content at each change. Main thread only.

#include <gtkmm/button.h>
#include <gtkmm/fixed.h>
#include <gtkmm/overlay.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/theme_controller.hpp"
#include "features/songs/domain/models/score.hpp"
#include "features/viewer/presentation/layout/chordpro_sheet_layout.hpp"
#include "features/viewer/presentation/chords/chord_diagram_services.hpp"
#include "features/viewer/presentation/widgets/key_change_banner.hpp"
#include "features/viewer/presentation/widgets/sheet_canvas.hpp"
#include "features/viewer/presentation/widgets/sheet_cover.hpp"
#include "l10n/app_messages.hpp"

namespace bramet {

struct SheetContent {
    std::shared_ptr<const Score> score;
    ViewerSettings settings;  // in effect
    SheetRequest request;
    SheetPadding padding;
    ViewerHeaderStyle headerStyle = ViewerHeaderStyle::full;
    std::vector<HeaderTag> tags;
    bool covers = true;
    bool coverInteractive = true;
    bool stripClosable = true;  // a setlist entry's strip has no close button
};

class ChordProSheetView : public Gtk::Overlay {
public:
    struct Services {
        PangoTextMeasurer& measurer;
        ChordNameCache& names;
        DailyFeatureCounter& features;
        ThemeDataHolder& theme;
        AppMessages& messages;
        CoverCache& covers;
        // What the chord strip reads; none: the sheet shows no strip.
        ChordDiagramServices* strip = nullptr;
        // Where the cover's search and failure come from; none: the stored cover only.
        std::weak_ptr<SheetCoverSource> coverResults;
        // The app's claimed pointers, which chord chips claim; none: no claims.
        TapClaims* claims = nullptr;
    };

    explicit ChordProSheetView(Services services);
    ~ChordProSheetView() override;

    void setContent(SheetContent content);
    // Puts the chord strip's close button in or takes it out; the sheet's
    // layout stays.
    void setStripClosable(bool closable);
    // A widget over the top of the sheet, above the song's header, that
    // scrolls with it (live mode's stage note); none removes it. The caller
    // owns it.
    void setHeader(Gtk::Widget* header);
    Gtk::Widget* header() const { return _header; }
    const SheetContent& content() const { return _content; }
    // Density, reading style and language of the lines.
    void setScope(const SheetScope& scope);
    SheetCanvas& canvas() { return _canvas; }
    // Where a pinned chord strip stays once scrolled past (below the host's
    // bars while they show); its buttons follow.
    void setPinnedTop(double top);
    const SheetComposition* composition() const { return _composition.get(); }

    // The height of the sheet laid out for the fit probe: at `fontSize`, in
    // `columns`, with the scope's density replaced by `density`; no banners.
    double measuredHeight(double fontSize, int columns, const ViewerDensity& density, double width);

    sigc::signal<void(KeyChangeProposal, bool)>& signalProposalAnswered() { return _answered; }
    sigc::signal<void()>& signalCoverActivated() { return _coverActivated; }
    sigc::signal<void(std::string)>& signalSourceActivated() { return _sourceActivated; }
    sigc::signal<void()>& signalStripPin() { return _stripPin; }
    sigc::signal<void()>& signalStripClose() { return _stripClose; }
    // The diagram name and the name shown of a tapped chord label or tile.
    sigc::signal<void(std::string, std::string)>& signalChordTapped() { return _chordTapped; }

    // The banners on the sheet now (tests).
    const std::vector<std::unique_ptr<KeyChangeBanner>>& banners() const { return _banners; }
    SheetCover* cover() { return _cover.get(); }
    Gtk::Button* sourceButton() { return _sourceButton.get_visible() ? &_sourceButton : nullptr; }

private:
    SheetCanvas::Layout layoutFor(std::shared_ptr<const SheetComposition> composition, SheetRequest request,
                                  bool measuring);
    void recompose();
    void rebuildControls();
    void rebuildCover();
    void showCover();
    void placeControls();
    void rebuildStripButtons();
    // The key in effect on the sheet line at `y` (sheet coordinates) while
    // degrees are shown; none before any key change or off the lines.
    std::optional<std::string> keyAtSheetY(double y) const;
    void placeChips(const DisplayList& list, double offset);
    Gtk::Button& chipButton(std::size_t index);
    void emitChordTap(const ChordHit& hit);
    LayoutBox stripBox(const SheetComposition& composition, double width, LineContext& ctx);

    Services _services;
    SheetContent _content;
    std::shared_ptr<const SheetComposition> _composition;
    std::optional<std::string> _sourceLabel;
    std::optional<std::string> _sourceLink;
    SheetCanvas _canvas;
    Gtk::Fixed _controls;
    std::unique_ptr<SheetCover> _cover;
    std::unique_ptr<SheetCoverResult> _coverResult;
    Gtk::Button _sourceButton;
    std::vector<std::unique_ptr<KeyChangeBanner>> _banners;
    sigc::signal<void(KeyChangeProposal, bool)> _answered;
    sigc::signal<void()> _coverActivated;
    sigc::signal<void()> _stripPin;
    sigc::signal<void()> _stripClose;
    sigc::signal<void(std::string, std::string)> _chordTapped;
    std::vector<Gtk::Button*> _stripButtons;  // managed, in the controls layer
    std::vector<sigc::connection> _stripConnections;
    // Chord chips and tiles in view as focusable buttons (pooled, managed).
    std::vector<Gtk::Button*> _chipButtons;
    std::vector<ChordHit> _chipHits;
    sigc::signal<void(std::string)> _sourceActivated;
    bool _remeasure = false;
    Gtk::Widget* _header = nullptr;
    // Where the header stands in sheet coordinates, from the last layout.
    double _headerX = 0, _headerY = 0, _headerWidth = 0, _headerHeight = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    sigc::connection _themeConnection;
    sigc::connection _messagesConnection;
};

}  // namespace bramet
