#include "features/songs/domain/utils/chords/chord_regex.hpp"

namespace bramet {

#define BRAMET_CHORD_BODY                                                                                  \
    R"(((?:[A-G]|(?:Do|Re|Mi|Fa|Sol|La|Si)|N\.?C\.?)(?:#|b)?))"                                           \
    R"((m|min|mi|\-|dim|dim7|aug|\+|sus|sus2|sus4|add[249]|add11|add13|5|h)?)"                            \
    R"((maj7|maj9|maj11|maj13|M7|7M|\^7|\^9|6/9|69|7/4|7/9|7\+|6\+|[2345679]|11|13)?)"                    \
    R"(((?:sus2|sus4|sus|add(?:2|4|6|9|11|13))|\((?:sus2|sus4|sus|add(?:2|4|6|9|11|13))\))?)"             \
    R"(((?:\(?[b#\-\+](?:5|9|11|13)\)?|alt)*))"                                                           \
    R"((?:/((?:[A-G]|(?:Do|Re|Mi|Fa|Sol|La|Si))(?:#|b)?))?)"

constinit const std::string_view ChordRegex::strictSource = "^" BRAMET_CHORD_BODY "$";
constinit const std::string_view ChordRegex::visualSource = R"(\b)" BRAMET_CHORD_BODY R"((?=\s|$|\]|\)))";

#undef BRAMET_CHORD_BODY

const text::Regex& ChordRegex::strictPattern() {
    static const text::Regex pattern(strictSource, text::RegexOption::caseInsensitive);
    return pattern;
}

const text::Regex& ChordRegex::visualPattern() {
    static const text::Regex pattern(visualSource, text::RegexOption::caseInsensitive);
    return pattern;
}

}  // namespace bramet
