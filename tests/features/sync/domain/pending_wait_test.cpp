// Pending waits and their stored text.

#include "features/sync/domain/pending_wait.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "features/sync/domain/sync_errors.hpp"

namespace bramet {
namespace {

// Checks what a PendingWait derives from its fields and how PendingWaitCodec turns a list of waits
// into stored text and back. The text has to be the same for the same waits in whatever order they
// are given, so the codec sorts them and writes the fields in a fixed form. Reading is lenient
// about missing optional fields and unknown keys, but a field of the wrong type fails the whole
// text with a message that names it. contentWait supplies a fully filled wait for the tests that
// vary little.
const std::string kSince = "2026-12-01T10:00:00.000Z";

// Only the uuid and the ancestors vary. The held and wanted keys are runs of 64 equal letters, so
// that expected texts can be written out by hand.
PendingWait contentWait(std::string uuid, std::vector<std::string> ancestors = {}) {
    return PendingWait("score", std::move(uuid), "content", std::string(64, 'b'), kSince,
                       {.held = std::string(64, 'a'),
                        .heldType = "text",
                        .heldRev = "r1",
                        .heldAncestors = std::move(ancestors)});
}

TEST(PendingWait, KeyFlagsAndTextForm) {
    const PendingWait w = contentWait("v1", {"r0"});
    // The key joins kind, uuid and slot; the codec sorts by it.
    EXPECT_EQ(w.key(), "score/v1/content");
    EXPECT_TRUE(w.isContent());
    // The wanted key has 64 characters and is cut to its first eight.
    EXPECT_EQ(w.toString(), "PendingWait(score/v1/content, vuole bbbbbbbb)");
    // Options that are not named keep their defaults, so this wait holds nothing and has no
    // ancestors.
    const PendingWait cover("song", "s1", "cover", "abc", kSince, {.isNew = true});
    EXPECT_FALSE(cover.isContent());
    EXPECT_FALSE(cover.held().has_value());
    EXPECT_TRUE(cover.heldAncestors().empty());
    // A wanted key shorter than eight characters is shown whole.
    EXPECT_EQ(cover.toString(), "PendingWait(song/s1/cover, vuole abc, nuova)");
}

TEST(PendingWait, AncestorsAreASet) {
    const PendingWait a = contentWait("v1", {"r3", "r1", "r2"});
    // The list comes in another order with "r3" twice. Sorting and dropping repeats turns both
    // lists into r1, r2, r3, and so equality and hash agree.
    const PendingWait b = contentWait("v1", {"r2", "r3", "r1", "r3"});
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_EQ(a.heldAncestors(), (std::vector<std::string>{"r1", "r2", "r3"}));
    EXPECT_FALSE(a == contentWait("v1", {"r1"}));
    EXPECT_FALSE(a == contentWait("v2", {"r1", "r2", "r3"}));
}

TEST(PendingWaitCodec, EncodesCanonicallyInKeyOrder) {
    const PendingWait cover("song", "s1", "cover", "c0ffee", kSince, {.held = "old"});
    const PendingWait fresh("score", "v2", "content", "beef", kSince, {.isNew = true});
    // Waits are sorted by key: score/v1/content, score/v2/content, song/s1/cover. Within each
    // object the names are alphabetical, and absent values are written out as null, [] or false,
    // so one wait has one spelling.
    const std::string expected =
        "[{\"held\":\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\",\"heldAncestors\":[\"r0\",\"r9\"],"
        "\"heldRev\":\"r1\",\"heldType\":\"text\",\"isNew\":false,\"kind\":\"score\",\"since\":\"" +
        kSince +
        "\",\"slot\":\"content\",\"uuid\":\"v1\",\"wanted\":"
        "\"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\"},"
        "{\"held\":null,\"heldAncestors\":[],\"heldRev\":null,\"heldType\":null,\"isNew\":true,\"kind\":\"score\","
        "\"since\":\"" +
        kSince +
        "\",\"slot\":\"content\",\"uuid\":\"v2\",\"wanted\":\"beef\"},"
        "{\"held\":\"old\",\"heldAncestors\":[],\"heldRev\":null,\"heldType\":null,\"isNew\":false,\"kind\":\"song\","
        "\"since\":\"" +
        kSince + "\",\"slot\":\"cover\",\"uuid\":\"s1\",\"wanted\":\"c0ffee\"}]";
    // Both levels start out of order: the song wait comes first though its key sorts last, and the
    // ancestors r9, r0 must be written as r0, r9.
    const std::vector<PendingWait> given = {cover, contentWait("v1", {"r9", "r0"}), fresh};
    EXPECT_EQ(PendingWaitCodec::encode(given), expected);
    EXPECT_EQ(PendingWaitCodec::encode({}), "[]");
    EXPECT_EQ(given[0], cover);  // the input is not sorted in place
}

TEST(PendingWaitCodec, RoundTripsWhateverTheOrder) {
    std::vector<PendingWait> waits;
    for (int k = 0; k < 12; ++k) {
        const std::string uuid = "u" + std::to_string(k % 5);
        // The remainders mix kinds, slots and empty options. For k = 1 and k = 11 they give the
        // same key, score/u1/content, with different wanted keys, so sorting by key alone would
        // leave the order of these two to the input.
        waits.push_back(PendingWait(k % 2 ? "score" : "song", uuid, k % 3 ? "content" : "cover",
                                    "w" + std::to_string(k), kSince,
                                    {.held = k % 4 ? std::optional<std::string>("h" + std::to_string(k)) : std::nullopt,
                                     .heldRev = k % 3 ? std::optional<std::string>("r") : std::nullopt,
                                     .heldAncestors = {"z", "a" + std::to_string(k)},
                                     .isNew = k % 5 == 0}));
    }
    const std::string text = PendingWaitCodec::encode(waits);
    // A fixed seed, so that a failing order comes back on the next run with the same library.
    std::mt19937 rng(7);
    for (int round = 0; round < 5; ++round) {
        std::shuffle(waits.begin(), waits.end(), rng);
        EXPECT_EQ(PendingWaitCodec::encode(waits), text);
    }
    const std::vector<PendingWait> decoded = PendingWaitCodec::decode(text);
    ASSERT_EQ(decoded.size(), waits.size());
    // Less-or-equal, not less, because two of the waits share one key.
    for (std::size_t k = 1; k < decoded.size(); ++k) EXPECT_LE(decoded[k - 1].key(), decoded[k].key());
    // Searches by full equality, since the shuffles have changed the order of waits and places no
    // longer correspond.
    for (const PendingWait& w : waits) EXPECT_NE(std::find(decoded.begin(), decoded.end(), w), decoded.end());
    EXPECT_EQ(PendingWaitCodec::encode(decoded), text);
}

TEST(PendingWaitCodec, ReadsLooseFieldsAsThePartSays) {
    // "isNew" as a text is false; missing optional fields read as none; keys
    // the format does not name are ignored.
    const auto waits = PendingWaitCodec::decode(
        R"([{"kind":"song","uuid":"s1","slot":"cover","wanted":"w","since":"t","isNew":"true","extra":1},)"
        R"({"kind":"score","uuid":"v1","slot":"content","wanted":"w","since":"t","held":null,"heldAncestors":null,"isNew":true}])");
    // Fatal, because the checks below index into the list.
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_FALSE(waits[0].isNew());
    EXPECT_TRUE(waits[0].heldAncestors().empty());
    EXPECT_FALSE(waits[0].held().has_value());
    EXPECT_TRUE(waits[1].isNew());
    // A field that was missing on reading is written out on encoding, so loosely written input
    // comes back in the canonical form.
    EXPECT_NE(PendingWaitCodec::encode({waits[0]}).find("\"heldAncestors\":[]"), std::string::npos);
    // No stored text at all is read like an empty list, and so is a list with spaces inside it.
    for (std::optional<std::string_view> none : {std::optional<std::string_view>(), std::optional<std::string_view>(""),
                                                 std::optional<std::string_view>("[]"), std::optional<std::string_view>(" [ ] ")}) {
        EXPECT_TRUE(PendingWaitCodec::decode(none).empty());
    }
}

TEST(PendingWaitCodec, NamesTheFault) {
    // The five required fields, all valid. A case that adds one bad optional field to them can
    // fail only on that field.
    const std::string ok = R"("kind":"k","uuid":"u","slot":"s","wanted":"w","since":"t")";
    struct Case {
        std::string text;
        const char* message;
    };
    // Messages begin with "attese" when the whole text has the wrong shape and with "attesa" when
    // one element does. Required fields are checked for type as well as presence: a missing uuid
    // and a null slot get the same kind of message.
    const Case cases[] = {
        {R"({"a":1})", "attese: non è una lista"},
        {"[1]", "attesa: non è un oggetto"},
        {R"([{)" + ok + R"(,"heldAncestors":"r"}])", "attesa: heldAncestors non è una lista"},
        // The checks run in order: "kind" is named though "since" is missing too.
        {R"([{"kind":1,"uuid":"u","slot":"s","wanted":"w"}])", "attesa: 'kind' non è un testo"},
        {R"([{"kind":"k","slot":"s","wanted":"w","since":"t"}])", "attesa: 'uuid' non è un testo"},
        {R"([{"kind":"k","uuid":"u","slot":null,"wanted":"w","since":"t"}])", "attesa: 'slot' non è un testo"},
        {R"([{"kind":"k","uuid":"u","slot":"s","wanted":[],"since":"t"}])", "attesa: 'wanted' non è un testo"},
        {R"([{)" + ok + R"(,"held":1}])", "attesa: 'held' non è un testo"},
        {R"([{)" + ok + R"(,"heldType":true}])", "attesa: 'heldType' non è un testo"},
        {R"([{)" + ok + R"(,"heldRev":{}}])", "attesa: 'heldRev' non è un testo"},
        {R"([{)" + ok + R"(,"heldAncestors":["a",2]}])", "attesa: antenato non testuale"},
        {R"([{"kind":"k","uuid":"u","slot":"s","wanted":"w","since":5}])", "attesa: 'since' non è un testo"},
        // One bad element fails the whole text.
        {R"([{)" + ok + R"(},{"kind":"k"}])", "attesa: 'uuid' non è un testo"},
    };
    for (const Case& c : cases) {
        try {
            PendingWaitCodec::decode(c.text);
            // Reached only if decode returned; it records the failure and the loop goes on with
            // the next text.
            ADD_FAILURE() << c.text << " decoded";
        } catch (const SyncFormatError& e) {
            // The whole message is compared, so a change of wording or of the order of checks
            // shows up here.
            EXPECT_EQ(e.message(), c.message) << c.text;
        }
    }
    // A text that is not JSON fails with the reader's own format error.
    EXPECT_THROW(PendingWaitCodec::decode("[{"), SyncFormatError);
}

}  // namespace
}  // namespace bramet
