#pragma once

// Section headings of plain chord sheets, written as ChordPro comment
// directives: lines holding only a section word ("Chorus:", "Verse 2",
// "(Bridge)", "Ritornello") and bracketed headings at the start of a line
// ("[Chorus]", "[Verse 1] softly"). Bracket groups that are chords or
// annotations are left alone. Pure; any thread.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bramet {

class SectionHeaders {
public:
    // Applied to a bracket's content before it is judged; importers use it to
    // drop their own marker characters. An empty function leaves it as is.
    using Clean = std::function<std::string(std::string_view)>;

    // "{c: Chorus 2}" for a bare heading line, none for any other line.
    static std::optional<std::string> plainToComment(std::string_view line);
    static std::optional<std::u16string> plainToComment(std::u16string_view line);

    // The text with every bracketed heading line rewritten as a comment (and
    // what followed it as an annotation on the next line).
    static std::string bracketsToComments(std::string_view text, const Clean& clean = {});
    static std::u16string bracketsToComments(std::u16string_view text, const Clean& clean = {});

    // Whether the text, without its chord marks, is one whole chord symbol.
    static bool isChordName(std::string_view text);
    static bool isChordName(std::u16string_view text);
};

}  // namespace bramet
