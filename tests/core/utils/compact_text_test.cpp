/*
 * Checks two compact string types against the plain strings they stand for. ShortText keeps short
 * texts inside the object and longer ones on the heap, so its tests run over lengths on both sides
 * of that limit. InternedText lets equal texts share one copy and can also hold none, which
 * differs from an empty text.
 */
#include "core/utils/compact_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace bramet {
namespace {

// Lengths on both sides of the inline limit: empty, a uuid, the longest kept
// inline, the first kept on the heap, a long one.
const std::vector<std::string> kTexts = {
    "", "v1", "7a1d9e3f-0000-4000-8000-200000000001", std::string(38, 'a'), std::string(39, 'b'),
    std::string(500, 'c') + "end",
};

TEST(ShortTextTest, KeepsEveryTextWholeThroughCopiesAndMoves) {
    for (const auto& text : kTexts) {
        SCOPED_TRACE(text.size());
        ShortText held(text);
        EXPECT_EQ(held.view(), text);
        EXPECT_EQ(held.size(), text.size());

        ShortText copy = held;
        EXPECT_EQ(copy, held);
        ShortText moved = std::move(copy);
        EXPECT_EQ(moved.str(), text);
        EXPECT_TRUE(copy.empty());  // a moved-from text is empty, never shared

        // Assignment over every other length frees or reuses what was there.
        for (const auto& other : kTexts) {
            // Each pair of lengths is tried, so a target goes from inline to heap, from heap to
            // inline and between heap blocks of different sizes.
            ShortText target(other);
            target = held;
            EXPECT_EQ(target, text);
            ShortText source(other);
            target = std::move(source);
            EXPECT_EQ(target, other);
        }
        ShortText self(text);
        // The reference keeps compilers from warning about a plain self-assignment. The assignment
        // must not free its text before reading it.
        ShortText& alias = self;
        self = alias;
        EXPECT_EQ(self, text);
    }
    // Up to 38 characters fit inline, which leaves two bytes for everything else. A new member
    // would change this size.
    EXPECT_EQ(sizeof(ShortText), 40u);
}

TEST(ShortTextTest, ComparesAndHashesAsItsText) {
    const ShortText id("7a1d9e3f-0000-4000-8000-200000000001");
    EXPECT_TRUE(id == std::string("7a1d9e3f-0000-4000-8000-200000000001"));
    EXPECT_FALSE(id == std::string("7a1d9e3f-0000-4000-8000-200000000002"));
    EXPECT_TRUE(ShortText("a") < ShortText("b"));
    const std::string asString = id;
    EXPECT_EQ(asString, id.view());
    std::unordered_set<ShortText> set{ShortText(kTexts[4]), ShortText(kTexts[5])};
    // The key is built separately and lives on the heap, so it is found only if hash and equality
    // follow the characters and not the address.
    EXPECT_EQ(set.count(ShortText(std::string(39, 'b'))), 1u);
}

TEST(InternedTextTest, EqualTextsShareOneCopyAndNoneIsNotEmpty) {
    const InternedText a(std::string("Version 2"));
    const InternedText b("Version 2");
    const InternedText empty("");
    const InternedText none = std::nullopt;

    EXPECT_EQ(&*a, &*b);  // one copy
    EXPECT_EQ(a, b);
    EXPECT_NE(a, InternedText("Version 3"));
    EXPECT_TRUE(empty.has_value());
    EXPECT_NE(empty, none);
    EXPECT_FALSE(none);
    EXPECT_EQ(none.value_or("fallback"), "fallback");
    EXPECT_EQ(a.value_or("fallback"), "Version 2");
    EXPECT_EQ(a.get(), std::optional<std::string>("Version 2"));
    EXPECT_EQ(none.get(), std::nullopt);
    EXPECT_EQ(InternedText(std::optional<std::string>()), none);
    EXPECT_TRUE(a == "Version 2");
    // None differs even from the empty text.
    EXPECT_FALSE(none == "");
}

}  // namespace
}  // namespace bramet
