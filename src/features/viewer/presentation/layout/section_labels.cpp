/*
 * Turns a label as typed in a song into the label shown: a pattern strips the directive name, then
 * a table of prefixes supplies the word in the chosen language.
 */
#include "features/viewer/presentation/layout/section_labels.hpp"

#include <array>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"

namespace bramet {

namespace {

// The word to look for must be lower-case ASCII, since it is compared with a lowered copy of the
// label.
struct SectionWord {
    std::string_view word;
    std::string_view en, es, it;
};

// "pre-chorus" and "post-chorus" come before "chorus": the first match wins.
constexpr std::array<SectionWord, 9> sectionWords{{
    {"intro", "Intro", "Intro", "Intro"},
    {"verse", "Verse", "Estrofa", "Strofa"},
    {"pre-chorus", "Pre-Chorus", "Pre-estribillo", "Pre-Ritornello"},
    {"post-chorus", "Post-Chorus", "Post-estribillo", "Post-Ritornello"},
    {"chorus", "Chorus", "Estribillo", "Ritornello"},
    {"bridge", "Bridge", "Puente", "Bridge"},
    {"solo", "Solo", "Solo", "Assolo"},
    {"instrumental", "Instrumental", "Instrumental", "Strumentale"},
    {"outro", "Outro", "Outro", "Outro"},
}};

const text::Regex& commentPrefix() {
    static const text::Regex pattern(R"(^(?:c|ci|cb|comment|comment_italic|comment_box)\s*:\s*)",
                                     text::RegexOption::caseInsensitive);
    return pattern;
}

}  // namespace

std::string localizedSectionLabel(std::string_view label, SectionLanguage language) {
    auto u16 = text::toUtf16(label);
    std::string rest(label);
    // The match end counts UTF-16 units, so the cut is made in the UTF-16 copy and then turned
    // back into UTF-8.
    if (auto m = commentPrefix().matchAt(u16)) rest = text::toUtf8(std::u16string_view(u16).substr(m->end()));
    std::string lower = text::asciiLower(rest);
    for (const auto& w : sectionWords) {
        if (lower.starts_with(w.word)) {
            std::string_view shown = language == SectionLanguage::spanish   ? w.es
                                     : language == SectionLanguage::italian ? w.it
                                                                            : w.en;
            // "c: Chorus 2" is "Chorus 2" by now; "chorus" is 6 bytes long, so " 2" is kept from
            // the unlowered text. ASCII lowering keeps byte lengths, so the offset fits both
            // strings.
            return std::string(shown) + rest.substr(w.word.size());
        }
    }
    return rest;
}

SectionLanguage sectionLanguageFor(std::string_view code) {
    // "it-IT" is judged by "it"; a shorter or empty code is taken as it is and ends in English
    // unless it matches.
    std::string lower = text::asciiLower(code.substr(0, 2));
    if (lower == "es") return SectionLanguage::spanish;
    if (lower == "it") return SectionLanguage::italian;
    return SectionLanguage::english;
}

}  // namespace bramet
