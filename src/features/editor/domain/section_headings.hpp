#pragma once

// Section headings and comments put into a song text from the chord palette:
// "{c: Chorus}" in ChordPro mode, "{Chorus}" in visual mode, on a line of
// their own, with verse headings numbered in text order. Offsets count
// UTF-16 code units. Pure; any thread.

#include <array>
#include <string_view>

#include "features/editor/domain/text_edit_value.hpp"

namespace bramet {

// The names the palette passes, in its order; always English, whatever the app language.
inline constexpr std::array<std::string_view, 10> kSectionNames{
    "Intro", "Verse", "Chorus", "Bridge", "Outro", "Tag", "Instrumental", "Pre-Chorus", "Post-Chorus", "Solo"};

enum class HeadingPlacement { replaceHeading, keepHeading };

TextEditValue insertSectionHeading(const TextEditValue& value, std::u16string_view name, bool visual,
                                   HeadingPlacement placement = HeadingPlacement::replaceHeading);

// A selected word on one line becomes a heading; otherwise an empty comment
// goes in with the caret inside it.
TextEditValue insertComment(const TextEditValue& value, bool visual);

bool isSectionHeadingLine(std::u16string_view line);

}  // namespace bramet
