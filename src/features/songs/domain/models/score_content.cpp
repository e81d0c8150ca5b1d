/*
 * Hash, text and JSON forms of the three kinds of content, and the functions that tell which kind
 * a variant holds. Each form is built from the alternative's own fields.
 */
#include "features/songs/domain/models/score_content.hpp"

#include "core/utils/record_ops.hpp"

namespace bramet {

// The leading number differs per alternative (0, 1, 2), so an empty text and a PDF without paths
// do not feed the same input to the hash.
std::size_t TextContent::hash() const { return HashBuilder().add(0).add(rawChordPro).value(); }
std::string TextContent::toString() const { return RecordText("TextContent").field("rawChordPro", rawChordPro).str(); }
nlohmann::json TextContent::toJson() const { return RecordJson().field("rawChordPro", rawChordPro).json(); }

std::size_t PdfContent::hash() const { return HashBuilder().add(1).add(localFilePath).add(remoteUrl).value(); }
std::string PdfContent::toString() const {
    return RecordText("PdfContent").field("localFilePath", localFilePath).field("remoteUrl", remoteUrl).str();
}
nlohmann::json PdfContent::toJson() const {
    return RecordJson().field("localFilePath", localFilePath).field("remoteUrl", remoteUrl).json();
}

std::size_t UnloadedContent::hash() const { return HashBuilder().add(2).value(); }
std::string UnloadedContent::toString() const { return "UnloadedContent()"; }
nlohmann::json UnloadedContent::toJson() const { return nlohmann::json::object(); }

std::size_t hashOf(const ScoreContent& content) { return HashBuilder().add(content).value(); }

ScoreContentKind contentKindOf(const ScoreContent& content) {
    if (std::holds_alternative<TextContent>(content)) return ScoreContentKind::text;
    if (std::holds_alternative<PdfContent>(content)) return ScoreContentKind::pdf;
    // Whatever is neither text nor PDF lands here, so a fourth alternative would need its own test
    // above, and in contentTypeOf.
    return ScoreContentKind::unloaded;
}

ScoreContentType contentTypeOf(const ScoreContent& content) {
    if (std::holds_alternative<TextContent>(content)) return ScoreContentType::text;
    if (std::holds_alternative<PdfContent>(content)) return ScoreContentType::pdf;
    return ScoreContentType::unloaded;
}

const std::string* chordProTextOf(const ScoreContent& content) {
    const auto* text = std::get_if<TextContent>(&content);
    // Points into the given content, so it must not outlive it. A blank text version gives a
    // pointer to an empty string, not null.
    return text ? &text->rawChordPro : nullptr;
}

}  // namespace bramet
