// The placeholder an empty library shows while sync fills it: the bar is at
// done of total only while files download with a known total, and the step
// label follows the activity; in the three languages.

#include "features/sync/presentation/library_syncing_placeholder.hpp"

#include <gtest/gtest.h>

#include <gtkmm/label.h>

#include "l10n/app_messages.hpp"
#include "support/gtk_test_support.hpp"

namespace bramet {
namespace {

// Gives an empty text for a label that is absent or hidden as well as for one without text, so an
// expected "" means that nothing can be read there, whichever way the placeholder does it.
std::string placeholderText(Gtk::Widget& root, const std::string& name) {
    auto* label = test::findNamedWidget<Gtk::Label>(root, name);
    if (!label || !label->get_visible()) return {};
    return label->get_text();
}

TEST(LibrarySyncingPlaceholder, TheBarAndTheLabelFollowTheActivity) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    // Controller and messages are declared before the placeholder, so they are destroyed after it.
    auto controller = std::make_shared<SyncController>();
    AppMessages messages("en");
    LibrarySyncingPlaceholder placeholder(*controller, messages);
    EXPECT_EQ(placeholder.fraction(), std::nullopt);
    EXPECT_EQ(placeholderText(placeholder, "library_syncing_title"), "Syncing your library");
    EXPECT_EQ(placeholderText(placeholder, "library_syncing_step"), "");

    struct Case {
        std::optional<SyncActivity> activity;
        // Empty when no share can be given, which differs from 0.0, a download that has just
        // begun.
        std::optional<double> fraction;
        const char* step;
    };
    // 3 of 12 is 0.25, exact in a double, so plain equality works. A total of 0 gives no fraction,
    // where a division would have no usable result, and uploading gives none even with the same
    // counts. The last case checks that the step text goes away again.
    const Case cases[] = {
        {SyncActivity{SyncActivityStep::downloading, 3, 12}, 0.25, "Downloading files: 3 of 12"},
        {SyncActivity{SyncActivityStep::downloading, 0, 0}, std::nullopt, "Downloading files: 0 of 0"},
        {SyncActivity{SyncActivityStep::uploading, 3, 12}, std::nullopt, "Uploading files: 3 of 12"},
        {SyncActivity{SyncActivityStep::checking}, std::nullopt, "Checking your online library…"},
        {std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        // Works on a copy of the current state and changes two fields, keeping `running` in step
        // with the activity.
        SyncUiState state = controller->value();
        state.running = c.activity.has_value();
        state.activity = c.activity;
        // The expectations follow at once with no main loop in between, so the placeholder has to
        // update within this call.
        controller->replace(state);
        EXPECT_EQ(placeholder.fraction(), c.fraction) << c.step;
        EXPECT_EQ(placeholderText(placeholder, "library_syncing_step"), c.step);
    }
    // The same placeholder must change its title in place when the language changes, without being
    // built again.
    messages.setLocale("it");
    EXPECT_EQ(placeholderText(placeholder, "library_syncing_title"), "Sto sincronizzando la libreria");
    messages.setLocale("es");
    EXPECT_EQ(placeholderText(placeholder, "library_syncing_title"), "Sincronizando la biblioteca");
}

}  // namespace
}  // namespace bramet
