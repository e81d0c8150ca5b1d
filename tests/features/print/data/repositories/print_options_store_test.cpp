/*
 * Checks how the print choices are read from and written to a preferences store kept in a
 * temporary folder. Loading is tried over stored keys that are absent, old, unknown or out of
 * range, and saving is checked both key by key and by loading again. The size limits belong to
 * load: save writes the size as given.
 */
#include "features/print/data/repositories/print_options_store.hpp"

#include <gtest/gtest.h>

#include "core/data/preferences/json_preferences_store.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

TEST(PrintOptionsStoreTest, LoadReadsDefaultsLegacyKeysAndClamps) {
    struct Case {
        const char* name;
        std::function<void(PreferencesStore&)> stored;
        PrintOptions expected;
    } cases[] = {
        {"empty", [](PreferencesStore&) {}, PrintOptions{}},
        {"legacy fit off", [](PreferencesStore& s) { s.setBool("print_fit_to_page", false); },
         PrintOptions{}.copyWith({.fit = PrintFit::free})},
        {"fit wins over legacy",
         [](PreferencesStore& s) {
             // The old key alone would give the free fit, so getting twoPages shows that the newer
             // key decides when both are stored.
             s.setBool("print_fit_to_page", false);
             s.setString("print_fit", "twoPages");
         },
         PrintOptions{}.copyWith({.fit = PrintFit::twoPages})},
        {"unknown names read as defaults",
         [](PreferencesStore& s) {
             s.setString("print_columns", "four");
             s.setString("print_fit", "threePages");
         },
         PrintOptions{}},
        {"size above 16", [](PreferencesStore& s) { s.setDouble("print_font_size", 30.0); },
         PrintOptions{}.copyWith({.fontSize = 16.0})},
        {"size below 8", [](PreferencesStore& s) { s.setDouble("print_font_size", 4.0); },
         PrintOptions{}.copyWith({.fontSize = 8.0})},
        {"stored values",
         [](PreferencesStore& s) {
             s.setString("print_columns", "three");
             s.setDouble("print_font_size", 12.5);
             s.setString("print_fit", "free");
             s.setBool("print_page_numbers", false);
         },
         PrintOptions{}.copyWith(
             {.columns = PrintColumns::three, .fontSize = 12.5, .fit = PrintFit::free, .pageNumbers = false})},
    };
    // A new folder and store for each case, so that keys written by one case cannot reach the
    // next.
    for (const auto& c : cases) {
        test::TempDir dir;
        JsonPreferencesStore prefs(dir.path());
        c.stored(prefs);
        EXPECT_EQ(PrintOptionsStore(prefs).load(), c.expected) << c.name;
    }
}

TEST(PrintOptionsStoreTest, SaveKeepsTheFourChoicesAndNotThePaperOrSwitches) {
    test::TempDir dir;
    JsonPreferencesStore prefs(dir.path());
    // Differs from the defaults in more than the saved fields, so that a paper or switch stored by
    // mistake would show up in the loaded options.
    const PrintOptions chosen{PaperSize::letter, PrintColumns::two, 20.0, PrintFit::free, false, false, false, false};
    PrintOptionsStore(prefs).save(chosen);
    EXPECT_EQ(prefs.getString("print_columns"), "two");
    EXPECT_EQ(prefs.getDouble("print_font_size"), 20.0);  // saved unclamped
    EXPECT_EQ(prefs.getString("print_fit"), "free");
    EXPECT_EQ(prefs.getBool("print_page_numbers"), false);
    EXPECT_FALSE(prefs.containsKey("print_fit_to_page"));
    // The stored 20.0 comes back as 16.0, the upper limit. The expected value starts from the
    // defaults and changes four fields, so the letter paper and the other switches must not have
    // survived.
    const PrintOptions loaded = PrintOptionsStore(prefs).load();
    EXPECT_EQ(loaded, PrintOptions{}.copyWith({.columns = PrintColumns::two,
                                                .fontSize = 16.0,
                                                .fit = PrintFit::free,
                                                .pageNumbers = false}));
}

}  // namespace
}  // namespace bramet
