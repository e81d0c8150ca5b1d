/*
 * Opens a bottom sheet from two different scopes and checks which provider values the sheet's
 * builder reads. The root scope supplies the window's SheetHost by override, while the caller
 * scope supplies the counter, so the two scope arguments of showBrametBottomSheet are told apart.
 * Closing the sheet completes the result, after which the caller must still hold the same counter.
 */
#include "core/presentation/widgets/keep_provider_scope.hpp"

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include "core/presentation/widgets/gtk_test_support.hpp"

namespace bramet {
namespace {

struct Counter {
    int value = 0;
};
const Provider<Counter> counterProvider{"counter", [](ProviderScope&) { return std::make_shared<Counter>(); }};

TEST(KeepProviderScopeTest, SheetReadsTheCallersHoldersAndLeavesThemAlive) {
    BRAMET_REQUIRE_GTK();
    Gtk::Window window;
    Gtk::Overlay overlay;
    Gtk::Label page("Page");
    auto host = std::make_shared<SheetHost>();
    overlay.add(page);
    overlay.add_overlay(*host);
    window.add(overlay);
    window.show_all();
    test::settle();

    ProviderScope root({sheetHostProvider.overrideWithValue(host)});
    root.get(counterProvider).value = 1;
    // A screen in a scope of its own (the example song's) with its own counter.
    ProviderScope nested;
    nested.get(counterProvider).value = 7;

    struct Case {
        const char* name;
        ProviderScope& caller;
        int seen;
    };
    const Case cases[] = {{"caller is the root", root, 1}, {"caller in a nested scope", nested, 7}};
    for (const auto& c : cases) {
        // Starts at a value neither case expects, so a builder that never ran fails the
        // comparison.
        int seen = -1;
        // Keeps the caller's counter alive through the close, so the pointer comparison at the end
        // can't match a new counter placed at the same address.
        std::shared_ptr<Counter> holder = c.caller.share(counterProvider);
        SheetRef<int> opened;
        auto result = showBrametBottomSheet<int>(root, c.caller, [&](ProviderScope& s, SheetRef<int> sheet) -> Gtk::Widget& {
            seen = s.get(counterProvider).value;
            opened = sheet;
            return *Gtk::make_managed<Gtk::Label>("Sheet");
        });
        test::settle();
        EXPECT_EQ(seen, c.seen) << c.name;
        EXPECT_TRUE(host->hasOpenSheet()) << c.name << ": opens on the window's host";
        // The builder fills opened, so it must have run before this call.
        opened->close(3);
        test::settle();
        ASSERT_TRUE(result.isComplete()) << c.name;
        EXPECT_EQ(*result.result(), std::optional<int>(3)) << c.name;
        EXPECT_EQ(c.caller.peek(counterProvider), holder) << c.name << ": closing never disposes the caller's holders";
    }
}

}  // namespace
}  // namespace bramet
