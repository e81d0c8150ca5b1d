// Canonical JSON, JSON equality and hash, and freezing: the one text of a
// value that every device must write alike.

#include "features/sync/domain/json_value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "features/sync/domain/sync_errors.hpp"

namespace bramet {
namespace {

// Holds canonical encoding, equality, hashing and map lookup of JsonValue to exact results, mostly
// through tables of a value and what it must give. The encoder is compared text by text, because
// equal values have to yield the same bytes wherever they are written. Invalid UTF-8 is replaced
// when a value is built, while non-finite numbers can be built and are refused later, by the
// encoder and by freezing. Equality and hash are checked together, since values that compare equal
// must also hash alike.
JsonValue obj(std::vector<JsonMember> members) { return JsonValue::map(std::move(members)); }
JsonValue arr(std::vector<JsonValue> items) { return JsonValue::list(std::move(items)); }

TEST(CanonicalJson, GoldenTexts) {
    struct Case {
        const char* name;
        JsonValue value;
        std::string text;
    };
    // A whole double below 2^53 is written like an integer, so 5.0 gives "5". From 2^53 on it
    // keeps ".0", which sets 9007199254740992.0 apart from the integer of that value; at 1e21 the
    // exponent form takes over. Texts with U+0000 are given with their length, as a plain literal
    // would end at the zero byte. Lone surrogates enter through trustedText, because their bytes
    // are not valid UTF-8.
    const std::vector<Case> cases = {
        {"keys in UTF-16 order", obj({{"b", 1}, {"a", 2}, {"B", 3}}), R"({"B":3,"a":2,"b":1})"},
        // U+10000 is D800 DC00 in UTF-16, before U+FF01; its UTF-8 bytes sort after.
        {"keys beyond U+FFFF before U+FFxx", obj({{"\xEF\xBC\x81", 1}, {"\xF0\x90\x80\x80", 2}}),
         "{\"\xF0\x90\x80\x80\":2,\"\xEF\xBC\x81\":1}"},
        {"integer 5", 5, "5"},
        {"double 5.0", 5.0, "5"},
        {"negative zero", -0.0, "0"},
        {"0.1", 0.1, "0.1"},
        {"0.5", 0.5, "0.5"},
        {"2.5", 2.5, "2.5"},
        {"-1.25", -1.25, "-1.25"},
        {"1e21", 1e21, "1e+21"},
        {"1.5e-7", 1.5e-7, "1.5e-7"},
        {"1e-6 stays plain", 1e-6, "0.000001"},
        {"1e-7 takes an exponent", 1e-7, "1e-7"},
        {"2^53 as double", 9007199254740992.0, "9007199254740992.0"},
        {"2^53 as integer", std::int64_t{9007199254740992}, "9007199254740992"},
        {"below 2^53 as double", 9007199254740991.0, "9007199254740991"},
        {"1e20 as double", 1e20, "100000000000000000000.0"},
        {"1e300", 1e300, "1e+300"},
        {"5e-324", 5e-324, "5e-324"},
        {"-1.7976931348623157e308", -1.7976931348623157e308, "-1.7976931348623157e+308"},
        {"int64 min", std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
        {"escapes below U+0020", JsonValue(std::string("\b\t\n\f\r\x01\x1f", 7)),
         R"("\b\t\n\f\r\u0001\u001f")"},
        {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
        {"slash and accents unchanged", "/é", "\"/é\""},
        {"U+0000 kept", JsonValue(std::string("a\0b", 3)), R"("a\u0000b")"},
        {"lone surrogate", JsonValue::trustedText("\xED\xA0\x80x"), R"("\ud800x")"},
        {"lone low surrogate", JsonValue::trustedText("\xED\xBF\xBF"), R"("\udfff")"},
        {"nested without whitespace", obj({{"l", arr({1, arr({}), obj({}), nullptr, true, false})}}),
         R"({"l":[1,[],{},null,true,false]})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(canonicalJsonEncode(c.value), c.text) << c.name;
    }
}

TEST(CanonicalJson, InvalidBytesOfAGivenTextBecomeReplacementCharacters) {
    // The literal is split after \xFF because a hex escape takes in as many hex digits as follow,
    // and "b" is one.
    const JsonValue v(std::string("a\xFF" "b\xC3"));
    EXPECT_EQ(v.asString(), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
    EXPECT_EQ(canonicalJsonEncode(v), "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\"");
    // Long ASCII runs are checked a word at a time: bytes after, between and
    // across such runs are judged as alone.
    const std::string run = "abcdefghijklmnop";
    // The run is 16 bytes long. Seven letters before C3 A9 put that character across the 8-byte
    // boundary, where it must survive whole. The cut-off E2 82 at the end becomes two replacement
    // characters, one for each byte, and a zero byte counts as ordinary ASCII.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {run + "\xFF", run + "\xEF\xBF\xBD"},
        {run.substr(0, 7) + "\xC3\xA9" + run, run.substr(0, 7) + "\xC3\xA9" + run},
        {run.substr(0, 8) + "\xC3" + run.substr(0, 8), run.substr(0, 8) + "\xEF\xBF\xBD" + run.substr(0, 8)},
        {run + run + "\xE2\x82", run + run + "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {run + std::string(1, '\0') + run, run + std::string(1, '\0') + run},
    };
    for (const auto& [given, kept] : cases) EXPECT_EQ(JsonValue(given).asString(), kept) << given;
}

TEST(CanonicalJson, NonFiniteNumbersAreRefusedAnywhere) {
    const double inf = std::numeric_limits<double>::infinity();
    // The nested values make sure that the refusal reaches numbers inside lists and maps, not just
    // one at the top.
    const std::vector<JsonValue> values = {
        JsonValue(inf), JsonValue(-inf), JsonValue(std::nan("")), arr({1, arr({inf})}), obj({{"a", obj({{"b", inf}})}}),
    };
    for (const JsonValue& v : values) {
        try {
            canonicalJsonEncode(v);
            // The message uses the diagnostic text, since the canonical encoder is the very
            // function that has to refuse this value.
            ADD_FAILURE() << "encoded " << jsonDiagnosticText(v);
        } catch (const SyncArgumentError& e) {
            EXPECT_EQ(e.name(), "value");
            EXPECT_EQ(e.message(), "numero non finito");
        }
        try {
            freezeJson(v);
            ADD_FAILURE() << "froze " << jsonDiagnosticText(v);
        } catch (const SyncArgumentError& e) {
            EXPECT_EQ(e.message(), "numero non finito");
        }
    }
}

TEST(JsonEquals, ValuesAndHashes) {
    struct Case {
        const char* name;
        JsonValue a;
        JsonValue b;
        bool equal;
    };
    // Integers and doubles compare by exact value. Converting to double first would go wrong at
    // the edges: int64 max rounds up to 2^63, and 2^53+1 rounds down to 2^53, so both pairs would
    // look equal.
    const std::vector<Case> cases = {
        {"1 and 1.0", 1, 1.0, true},
        {"1 and \"1\"", 1, "1", false},
        {"[1, 2] and [2, 1]", arr({1, 2}), arr({2, 1}), false},
        {"maps in other orders", obj({{"a", 1}, {"b", arr({2.0})}}), obj({{"b", arr({2})}, {"a", 1.0}}), true},
        {"empty list and empty map", arr({}), obj({}), false},
        {"null and false", nullptr, false, false},
        {"texts by content", std::string("a\0b", 3), std::string("a\0b", 3), true},
        {"texts that differ after U+0000", std::string("a\0b", 3), std::string("a\0c", 3), false},
        {"2^63 as double and int64 max", 9223372036854775808.0, std::numeric_limits<std::int64_t>::max(), false},
        {"2^53+1 and 2^53 as double", std::int64_t{9007199254740993}, 9007199254740992.0, false},
        {"map sizes differ", obj({{"a", 1}}), obj({{"a", 1}, {"b", 2}}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jsonEquals(c.a, c.b), c.equal) << c.name;
        // The swapped call covers mixed pairs from both sides, integer against double and double
        // against integer.
        EXPECT_EQ(jsonEquals(c.b, c.a), c.equal) << c.name;
        if (c.equal) {
            // This forces 1 and 1.0 to one hash and makes a map's hash independent of member
            // order. Unequal values may collide, so nothing is asked of them here.
            EXPECT_EQ(jsonHash(c.a), jsonHash(c.b)) << c.name;
        }
    }
    // The hash of a double that no 64-bit integer holds is defined too.
    EXPECT_NE(jsonHash(1e300), jsonHash(1e299));
}

TEST(JsonValue, MapKeepsSourceOrderAndLaterKeysReplaceInPlace) {
    // The second "z" changes the value at the first one's place: three members go in, two remain,
    // and "z" still comes before "a" with the value 3.
    const JsonValue v = obj({{"z", 1}, {"a", 2}, {"z", 3}});
    ASSERT_EQ(v.asMap().size(), 2u);
    EXPECT_EQ(v.asMap()[0].first, "z");
    EXPECT_EQ(v.asMap()[0].second.asInt(), 3);
    EXPECT_EQ(v.asMap()[1].first, "a");
    ASSERT_NE(v.find("a"), nullptr);
    // A missing key gives a null pointer, which differs from a key whose value is JSON null.
    EXPECT_EQ(v.find("missing"), nullptr);
}

TEST(JsonValue, LargeMapsLookUpThroughTheirIndex) {
    std::vector<JsonMember> members;
    for (int k = 0; k < 100; ++k) members.emplace_back("k" + std::to_string(k), k);
    // Repeats a key already present among the hundred, so the size must stay 100 and lookup must
    // find "again" instead of the number 7.
    members.emplace_back("k7", "again");
    const JsonValue v = obj(std::move(members));
    EXPECT_EQ(v.size(), 100u);
    EXPECT_EQ(v.find("k7")->asString(), "again");
    EXPECT_EQ(v.find("k99")->asInt(), 99);
    EXPECT_EQ(v.find("k100"), nullptr);
}

}  // namespace
}  // namespace bramet
