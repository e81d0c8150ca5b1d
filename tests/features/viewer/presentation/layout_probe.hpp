#pragma once

// Reading laid-out boxes in tests: the texts, rectangles and lines they hold.

#include <string>
#include <vector>

#include "features/songs/domain/parsers/chordpro_parser.hpp"
#include "features/viewer/presentation/layout/layout_box.hpp"

namespace bramet::test {

template <typename T>
std::vector<T> primsOf(const std::vector<Primitive>& items) {
    std::vector<T> out;
    for (const auto& p : items) {
        if (const auto* t = std::get_if<T>(&p)) out.push_back(*t);
    }
    return out;
}

inline std::vector<std::string> textsOf(const std::vector<Primitive>& items) {
    std::vector<std::string> out;
    for (const auto& t : primsOf<TextPrim>(items)) out.push_back(t.text);
    return out;
}

inline const TextPrim* findText(const std::vector<Primitive>& items, const std::string& text) {
    for (const auto& p : items) {
        if (const auto* t = std::get_if<TextPrim>(&p); t && t->text == text) return t;
    }
    return nullptr;
}

// The first line of a parsed ChordPro text.
inline ChordProLine lineOf(const std::string& chordPro) { return ChordProParser::parse(chordPro).lines.at(0); }

}  // namespace bramet::test
