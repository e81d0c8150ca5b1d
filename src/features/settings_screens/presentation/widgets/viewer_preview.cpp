/*
 * Turns a fixed sample song into a viewer widget inside an outlined box and keeps its colours,
 * reading style and label language in step with the app. buildViewerPreview makes the viewer, lets
 * followAppTheme style it, and only then hands it the score. A handler on the canvas's laid-out
 * signal afterwards replaces the estimated height with the sample's real one. Signal handlers are
 * bound to the viewer with sigc::track_obj, so they stop when it is destroyed.
 */
#include "features/settings_screens/presentation/widgets/viewer_preview.hpp"

#include <cmath>

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "core/presentation/widgets/cover_cache.hpp"
#include "core/providers/app_providers.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/viewer/presentation/layout/section_labels.hpp"
#include "features/viewer/presentation/paint/sheet_theme.hpp"
#include "features/viewer/presentation/providers/viewer_providers.hpp"
#include "features/viewer/presentation/widgets/chordpro_viewer.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

namespace {

// Until the first layout: about two section labels and four lines at the default size.
constexpr int kPreviewHeight = 300;

// Built on the first call and shared from then on, so later previews get the same immutable Score
// with the same uuid and times.
std::shared_ptr<const Score> sampleScore() {
    static const std::shared_ptr<const Score> score = [] {
        const auto now = std::chrono::system_clock::now();
        return std::make_shared<const Score>(Score::Fields{
            .uuid = "palette-preview-score",
            .title = "Preview",
            .content = TextContent{viewerPreviewChordPro()},
            .createdAt = now,
            .updatedAt = now,
        });
    }();
    return score;
}

}  // namespace

// Chords sit inside a word where the harmony changes, as in har[Em]bour. kPreviewHeight is
// estimated from these labels and lines, so a longer sample needs a new estimate. The literal has
// static storage, so the pointer stays valid.
const char* viewerPreviewChordPro() {
    return "{c: Verse}\n"
           "[G]Morning light on the har[Em]bour wall\n"
           "[C]Gulls are call[D7]ing home\n"
           "{c: Chorus}\n"
           "[G]Sing it [C]out, let the raf[G]ters ring\n"
           "[Em]All the way [D]back to [G]you\n";
}

void followAppTheme(ChordProViewer& viewer, ThemeDataHolder& theme, AppMessages& messages) {
    auto apply = [&viewer, &theme, &messages] {
        const auto data = theme.get();
        // Without theme data the viewer keeps what it has until a later signal runs this again.
        if (!data) return;
        viewer.sheet().canvas().setPalette(sheetPaletteOf(*data));
        // Starts from a default scope each time, so whatever else was set on the viewer's scope is
        // replaced.
        SheetScope scope;
        scope.language = sectionLanguageFor(messages.current().localeName());
        viewer.setScope(withReadingStyle(scope, *data));
    };
    // The signals report only later changes, so the present theme and language are applied by hand
    // once.
    apply();
    // sigc::hide drops the signal's argument, which apply does not take. The lambda holds the
    // theme and the messages by reference too, so both must outlive the viewer.
    theme.signalChanged().connect(sigc::track_obj(sigc::hide(apply), viewer));
    messages.signalChanged().connect(sigc::track_obj(sigc::hide(apply), viewer));
}

Gtk::Widget* buildViewerPreview(ProviderScope& scope) {
    ChordProSheetView::Services sheet{scope.get(sheetTextMeasurerProvider), scope.get(chordNameCacheProvider),
                                      scope.get(dailyFeatureCounterProvider), scope.get(themeDataProvider),
                                      scope.get(appMessagesProvider), scope.get(coverCacheProvider)};
    ChordProViewer::Services services{.sheet = sheet,
                                      .settings = scope.get(viewerSettingsProvider),
                                      .appSettings = &scope.get(appSettingsProvider).state()};
    // Constant default settings: the holder of an open song is never written.
    auto* viewer = Gtk::make_managed<ChordProViewer>(
        services, ChordProViewerOptions{.insets = SheetPadding{16, 4, 16, 12},
                                        .interactiveCover = false,
                                        .settingsOverride = ViewerSettings{},
                                        .showKeyChangeProposals = false,
                                        .headerStyle = ViewerHeaderStyle::none});
    viewer->set_name("viewer_preview");
    followAppTheme(*viewer, scope.get(themeDataProvider), scope.get(appMessagesProvider));
    viewer->setScore(sampleScore());
    viewer->set_size_request(-1, kPreviewHeight);
    // As tall as the sample at the width given: a larger app font or a
    // narrow sheet would otherwise cut the last line off.
    SheetCanvas& canvas = viewer->sheet().canvas();
    canvas.signalLaidOut().connect(sigc::track_obj(
        [viewer, &canvas] {
            // Rounded up so that a fraction of a pixel cuts nothing off: a list 301.2 high with 16
            // of vertical insets asks for 318.
            const auto& insets = canvas.insets();
            const int height = static_cast<int>(std::ceil(canvas.displayList().height() + insets.top + insets.bottom));
            int width = 0, shown = 0;
            viewer->get_size_request(width, shown);
            // `shown` is the height last requested, not the one allocated. Setting a new height
            // causes another layout, and this test ends that round once the request fits.
            if (height <= 0 || height == shown) return;
            // Not inside the allocation that laid the sheet out: GTK would drop the new size.
            Glib::signal_idle().connect_once(
                sigc::track_obj([viewer, height] { viewer->set_size_request(-1, height); }, *viewer));
        },
        *viewer));
    viewer->get_accessible()->set_role(Atk::ROLE_REDUNDANT_OBJECT);

    auto* box = Gtk::make_managed<Gtk::Box>();
    box->set_name("viewer_preview_box");
    box->get_style_context()->add_class("ink-outline");
    auto css = Gtk::CssProvider::create();
    css->load_from_data("box { background-color: @surface; border-radius: 24px; border: 1px solid @outline_variant; }");
    // One step above application priority, so these rules win over the app's own style sheet; a
    // provider added to one context styles that widget alone.
    box->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    // Inside the rounded outline: the viewer paints square corners.
    viewer->set_margin_top(8);
    viewer->set_margin_bottom(8);
    viewer->set_margin_start(8);
    viewer->set_margin_end(8);
    box->pack_start(*viewer, Gtk::PACK_EXPAND_WIDGET);
    // Both widgets are managed: the box owns the viewer, and the container that takes the box owns
    // the box.
    return box;
}

}  // namespace bramet
