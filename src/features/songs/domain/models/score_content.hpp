#pragma once

// The content of one version: its ChordPro text, its PDF, or "not loaded"
// (library lists carry text versions without their text). Told apart by the
// alternative held; there is no kind field. Plain values, any thread.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "core/domain/score_enums.hpp"

namespace bramet {

struct TextContent {
    std::string rawChordPro;  // a new blank version holds the empty text

    bool operator==(const TextContent&) const = default;
    std::size_t hash() const;
    std::string toString() const;
    nlohmann::json toJson() const;
};

struct PdfContent {
    std::optional<std::string> localFilePath;  // the PDF on this machine
    std::optional<std::string> remoteUrl;      // where it came from

    bool operator==(const PdfContent&) const = default;
    std::size_t hash() const;
    std::string toString() const;
    nlohmann::json toJson() const;
};

// Content not read yet: every value is equal to every other.
struct UnloadedContent {
    bool operator==(const UnloadedContent&) const = default;
    std::size_t hash() const;
    std::string toString() const;
    nlohmann::json toJson() const;
};

using ScoreContent = std::variant<TextContent, PdfContent, UnloadedContent>;

std::size_t hashOf(const ScoreContent& content);

ScoreContentKind contentKindOf(const ScoreContent& content);
ScoreContentType contentTypeOf(const ScoreContent& content);

// The ChordPro text of a text version, or none.
const std::string* chordProTextOf(const ScoreContent& content);

}  // namespace bramet

template <>
struct std::hash<bramet::TextContent> {
    std::size_t operator()(const bramet::TextContent& v) const { return v.hash(); }
};
template <>
struct std::hash<bramet::PdfContent> {
    std::size_t operator()(const bramet::PdfContent& v) const { return v.hash(); }
};
template <>
struct std::hash<bramet::UnloadedContent> {
    std::size_t operator()(const bramet::UnloadedContent& v) const { return v.hash(); }
};
