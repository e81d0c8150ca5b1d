/*
 * Parses JSON under limits derived from the length of the text and checks which texts are refused.
 * Two helpers build large inputs, and each is parsed with the limits for its own size. Crossing a
 * limit raises JsonLimitError, while malformed text raises the parser's own error.
 */
#include "core/utils/bounded_json.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace bramet {
namespace {

std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// The trailing comma is cut off again, so \"0\" twice goes from \"0,0,\" to \"[0,0]\". The count
// must be at least 1, since pop_back on an empty string is undefined.
std::string listOf(std::string_view item, std::size_t times) {
    std::string body = repeated(std::string(item) + ",", times);
    body.pop_back();
    return "[" + body + "]";
}

TEST(BoundedJsonTest, RefusesTextWhoseTreeWouldOutgrowItsSize) {
    struct Case {
        const char* what;
        std::string text;
        std::optional<std::string> refusal;  // none: read
    };
    const std::string record = R"({"uuid":"0b8f7c52-3a1e-4c3b-9a57-4b1f0f6f2d1e","title":"Song","capo":0,"bpm":null,"tags":[]})";
    // The unclosed nesting is malformed as well, but the depth limit must stop it at level 65,
    // before the missing ends are noticed. Empty objects are refused by the million yet read by
    // the thousand.
    const Case cases[] = {
        {"records as the app writes them", "{\"songs\":" + listOf(record, 20'000) + "}", std::nullopt},
        {"64 levels", repeated("[", 64) + repeated("]", 64), std::nullopt},
        {"65 levels", repeated("[", 65) + repeated("]", 65), "nested deeper than 64 levels"},
        {"an unclosed deep nesting", repeated("[", 100'000), "nested deeper than 64 levels"},
        {"empty objects", listOf("{}", 1'000'000), "objects and arrays"},
        {"bare numbers", listOf("0", 2'000'000), "values"},
        {"a small list of empty objects", listOf("{}", 4'000), std::nullopt},
    };
    for (const auto& c : cases) {
        const JsonLimits limits = JsonLimits::forDocumentOf(c.text.size());
        try {
            const auto tree = parseJsonWithin(c.text, limits);
            EXPECT_FALSE(c.refusal) << c.what << ": read";
        } catch (const JsonLimitError& e) {
            // This has to be an ASSERT, because the next line dereferences the optional.
            ASSERT_TRUE(c.refusal) << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(*c.refusal), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST(BoundedJsonTest, TextThatIsNoJsonIsTheParsersError) {
    for (const char* text : {"", "{\"a\":", "[1,2", "{songs", "[1] x"}) {
        EXPECT_THROW(parseJsonWithin(text, JsonLimits::forDocumentOf(100)), nlohmann::json::parse_error) << text;
    }
}

}  // namespace
}  // namespace bramet
