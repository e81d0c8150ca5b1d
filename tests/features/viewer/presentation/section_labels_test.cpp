/*
 * Checks the heading shown for a song section: a comment prefix such as "c:" is dropped, the
 * section word at the front is put into the wanted language, and that language is picked from a
 * locale name.
 */
#include "features/viewer/presentation/layout/section_labels.hpp"

#include <gtest/gtest.h>

namespace bramet::test {
namespace {

TEST(SectionLabelsTest, LocalizesTheLeadingSectionWord) {
    using L = SectionLanguage;
    struct Case {
        const char* label;
        L language;
        const char* shown;
    };
    // Only the front of a label is translated and the rest is kept, so "Verses" gives "Strofas"
    // and "Final chorus" stays as it is. "chords" only resembles a section word and is not even
    // capitalized.
    const Case cases[] = {
        {"c: verse 1", L::english, "Verse 1"},
        {"c: verse 1", L::italian, "Strofa 1"},
        {"ci:Bridge", L::spanish, "Puente"},
        {"Comment_box : Chorus", L::english, "Chorus"},
        {"CHORUS 2", L::italian, "Ritornello 2"},
        {"Pre-chorus", L::spanish, "Pre-estribillo"},
        {"post-chorus", L::italian, "Post-Ritornello"},
        {"Verses", L::italian, "Strofas"},
        {"c: Coda", L::spanish, "Coda"},
        {"Final chorus", L::italian, "Final chorus"},
        {"solo", L::italian, "Assolo"},
        {"cb: instrumental break", L::italian, "Strumentale break"},
        {"chords", L::english, "chords"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(localizedSectionLabel(c.label, c.language), c.shown);
    }
}

TEST(SectionLabelsTest, LanguageOfAMessageSet) {
    EXPECT_EQ(sectionLanguageFor("es"), SectionLanguage::spanish);
    EXPECT_EQ(sectionLanguageFor("it_IT"), SectionLanguage::italian);
    // A language without section words of its own falls back to English.
    EXPECT_EQ(sectionLanguageFor("de"), SectionLanguage::english);
}

}  // namespace
}  // namespace bramet::test
