// State files and stored rows: the one text of a state, and the refusal of
// every kind of damaged file with its message.

#include "features/sync/domain/sync_state_codec.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "features/sync/domain/json_reader.hpp"
#include "features/sync/domain/sync_errors.hpp"
#include "features/sync/domain/sync_text.hpp"

namespace bramet {
namespace {


// Checks SyncStateCodec in both directions: rows and whole states are encoded and compared with
// exact text, and texts are decoded and compared with the expected state or error. Damaged texts
// are mostly put together by hand with fileWithRows and rowText. The tests that damage a sound
// text byte by byte take SyncJsonCursor's validateDocument as the judge of syntax and hold the
// decoder to the same offset. One order of refusal runs through the tests: broken JSON first, then
// a newer format, then faults in the rows.
std::string fileWithRows(const std::string& rows) { return R"({"format":1,"rows":[)" + rows + "]}"; }
// The body supplies the members after kind and uuid and must not be empty, since a comma is
// written before it. Two calls without a uuid name the same row, which the repeated-row cases rely
// on.
std::string rowText(const std::string& body, const std::string& uuid = "u1") {
    return R"({"kind":"song","uuid":")" + uuid + R"(",)" + body + "}";
}

TEST(SyncStateCodec, EncodesARowCanonically) {
    // Fields, heads, ancestors and absorbed ids are all given out of order here, so the text below
    // shows the codec's order and not the caller's.
    const SyncRow row({{"title", Reg("T", Hlc(5, 0, "d"))}, {"bpm", Reg(120.0, Hlc(6, 1, "d"))}},
                      {ContentHead("r2", "k2", {"z", "a"}, Hlc(7, 0, "d")), ContentHead("r1", "k1", {}, Hlc(6, 0, "d"))},
                      {"q", "b"});
    const std::string text = SyncStateCodec::encodeRow(RowId("score", "v"), row);
    // Keys are sorted at each level and heads by rev. A stamp is the time padded to 13 digits, the
    // counter padded to 5, then the node: Hlc(6, 1, "d") gives 0000000000006-00001-d. The double
    // 120.0 is written as 120.
    EXPECT_EQ(text,
              R"({"absorbed":["b","q"],"fields":{"bpm":{"hlc":"0000000000006-00001-d","value":120},)"
              R"("title":{"hlc":"0000000000005-00000-d","value":"T"}},"heads":[)"
              R"({"ancestors":[],"content":"k1","hlc":"0000000000006-00000-d","rev":"r1"},)"
              R"({"ancestors":["a","z"],"content":"k2","hlc":"0000000000007-00000-d","rev":"r2"}],)"
              R"("kind":"score","uuid":"v"})");
    // Heads and ancestors in any order give the same text.
    const SyncRow reordered({{"bpm", Reg(120, Hlc(6, 1, "d"))}, {"title", Reg("T", Hlc(5, 0, "d"))}},
                            {ContentHead("r1", "k1", {}, Hlc(6, 0, "d")), ContentHead("r2", "k2", {"a", "z"}, Hlc(7, 0, "d"))},
                            {"b", "q"});
    EXPECT_EQ(SyncStateCodec::encodeRow(RowId("score", "v"), reordered), text);
    const auto [id, decoded] = SyncStateCodec::decodeRow(text);
    EXPECT_EQ(id, RowId("score", "v"));
    // The text says 120 where the row holds 120.0, so this comparison also needs an integer and a
    // double of the same value to be equal.
    EXPECT_EQ(decoded, row);
}

// A row's text is the canonical text of the row as a JSON value, whatever
// its stamps (widths beyond the usual, nodes that need escapes, a node
// repeated after another) and values (doubles, nested lists and maps, texts
// with escapes).
TEST(SyncStateCodec, ARowsTextIsTheCanonicalTextOfItsValue) {
    // Builds the expected text by another route: the row becomes a JsonValue tree and the general
    // canonical encoder writes it. Heads and ancestors go in as the row lists them, so the caller
    // must pass the heads already in rev order.
    const auto asValue = [](const RowId& id, const SyncRow& row) {
        std::vector<JsonMember> fields;
        for (const auto& [name, reg] : row.fields()) {
            fields.emplace_back(name, JsonValue::map({{"hlc", JsonValue(reg.hlc().toString())}, {"value", reg.value()}}));
        }
        std::vector<JsonValue> heads;
        for (const ContentHead& h : row.heads()) {
            std::vector<JsonValue> ancestors(h.ancestors().begin(), h.ancestors().end());
            heads.push_back(JsonValue::map({{"ancestors", JsonValue::list(std::move(ancestors))},
                                            {"content", JsonValue(h.content())},
                                            {"hlc", JsonValue(h.hlc().toString())},
                                            {"rev", JsonValue(h.rev())}}));
        }
        std::vector<JsonValue> absorbed(row.absorbed().begin(), row.absorbed().end());
        std::sort(absorbed.begin(), absorbed.end(),
                  [](const JsonValue& a, const JsonValue& b) { return canonicalJsonEncode(a) < canonicalJsonEncode(b); });
        return canonicalJsonEncode(JsonValue::map({{"absorbed", JsonValue::list(std::move(absorbed))},
                                                   {"fields", JsonValue::map(std::move(fields))},
                                                   {"heads", JsonValue::list(std::move(heads))},
                                                   {"kind", JsonValue(id.kind())},
                                                   {"uuid", JsonValue(id.uuid())}}));
    };
    const std::string escaped = "n\"\\\x01\xC3\xA9";
    struct Case {
        const char* name;
        SyncRow row;
    };
    // The integer is the smallest 64-bit one, written as a subtraction because its digits alone
    // overflow the literal. The stamps sit around the padding: 9999999999999 and 99999 just fill
    // 13 and 5 digits, 10000000000000 needs 14 and 12345678901234567 needs 17. The node with a
    // zero character is given its length, since a plain literal would end there.
    const std::vector<Case> cases = {
        {"doubles and nested values",
         SyncRow({{"z", Reg(0.1, Hlc(1, 0, "d"))},
                  {"a", Reg(JsonValue::list({JsonValue(1e21), JsonValue(-0.0), JsonValue::map({{"b", 1}, {"B", "\t"}})}),
                            Hlc(2, 3, "d"))},
                  {"m", Reg(JsonValue::map({{"x", JsonValue()}, {"y", false}}), Hlc(3, 0, "d"))},
                  {"t", Reg(true, Hlc(3, 1, "d"))},
                  {"i", Reg(-9223372036854775807LL - 1, Hlc(3, 2, "d"))}})},
        {"stamps beyond the usual widths",
         SyncRow({{"a", Reg(1, Hlc(12345678901234567LL, 0, "d"))}, {"b", Reg(2, Hlc(9999999999999LL, 99999, "d"))}},
                 {ContentHead("r", "k", {}, Hlc(10000000000000LL, 7, "d"))})},
        {"nodes that need escapes among plain ones",
         SyncRow({{"a", Reg("x", Hlc(1, 0, "d"))}, {"b", Reg("y", Hlc(1, 1, escaped))}, {"c", Reg("z", Hlc(1, 2, "d"))},
                  {"d", Reg(escaped, Hlc(1, 3, std::string("e\0f", 3)))}},
                 {ContentHead(escaped, "k\n", {"b\"", "a"}, Hlc(2, 0, escaped)), ContentHead("a", "k", {}, Hlc(2, 0, "d"))},
                 {"q\\", "p"})},
        {"an empty row", SyncRow()},
    };
    for (const Case& c : cases) {
        const RowId id("s\"ong", "u\xF0\x9F\x98\x80");
        // Heads are written in rev order; the reference lists them so.
        std::vector<ContentHead> heads = c.row.heads();
        std::sort(heads.begin(), heads.end(), [](const ContentHead& a, const ContentHead& b) {
            return synctext::compareUtf16(a.rev(), b.rev()) < 0;
        });
        // encodeRow gets the heads in the case's own order and the reference gets them sorted, so
        // the codec has to do the sorting itself.
        EXPECT_EQ(SyncStateCodec::encodeRow(id, c.row), asValue(id, c.row.withHeads(heads))) << c.name;
        // A state of one row must come out exactly as assemble makes it from that row's stored
        // text: row texts can be joined into a file without being encoded again.
        const std::string file = SyncStateCodec::encode(SyncState({{id, std::make_shared<const SyncRow>(c.row)}}));
        EXPECT_EQ(file, SyncStateCodec::assemble({SyncStateCodec::encodeRow(id, c.row)}, std::nullopt, {})) << c.name;
    }
}

TEST(SyncStateCodec, AssemblesHeaders) {
    // Without a device or forgotten entries, those members are left out and not written as null or
    // empty.
    EXPECT_EQ(SyncStateCodec::assemble({}, std::nullopt, {}), R"({"format":1,"rows":[]})");
    const ForgottenMap forgotten = {{"dev2", ForgottenEntry(true, Hlc(9, 0, "dev1"), "dev1", "Tablet")}};
    // The row texts are inserted as they stand and in the order given; {"r":1} is no valid row and
    // still goes through.
    const std::string text = SyncStateCodec::assemble({"{\"r\":1}", "{\"r\":2}"},
                                                      SyncDeviceInfo("Laptop", SyncDeviceKind::computer), forgotten);
    EXPECT_EQ(text,
              R"({"device":{"kind":"computer","name":"Laptop"},"forgotten":{"dev2":{"by":"dev1",)"
              R"("hlc":"0000000000009-00000-dev1","name":"Tablet","on":true}},"format":1,"rows":[{"r":1},{"r":2}]})");
    EXPECT_EQ(text, canonicalJsonEncode(parseSyncJson(text)));
}

TEST(SyncStateCodec, RoundTripsAStateWithDeviceAndForgotten) {
    // The rows cover a null value, a row with heads and no fields, and an empty row of a kind the
    // library's schema does not hold; the codec accepts that kind as it stands.
    const SyncState state({{RowId("song", "b"), std::make_shared<const SyncRow>(SyncRow({{"t", Reg(nullptr, Hlc(1, 0, "n"))}}))},
                           {RowId("score", "a"), std::make_shared<const SyncRow>(SyncRow({}, {ContentHead("r", "k", {}, Hlc(2, 0, "n"))}))},
                           {RowId("alien_kind", "x"), SyncRow::empty()}});
    const ForgottenMap forgotten = {{"z", ForgottenEntry(false, Hlc(3, 0, "n"), "n")}};
    const std::string text = SyncStateCodec::encode(state, SyncDeviceInfo("P", SyncDeviceKind::tablet), forgotten);
    const DecodedSyncState decoded = SyncStateCodec::decodeWithDevice(text);
    EXPECT_EQ(decoded.state, state);
    // Rows come in file order: sorted by kind, then uuid.
    EXPECT_EQ(decoded.state.rows()[0].first.kind(), "alien_kind");
    EXPECT_EQ(decoded.state.rows()[1].first.kind(), "score");
    ASSERT_TRUE(decoded.device);
    EXPECT_EQ(*decoded.device, SyncDeviceInfo("P", SyncDeviceKind::tablet));
    EXPECT_EQ(decoded.forgotten, forgotten);
    EXPECT_EQ(SyncStateCodec::encode(decoded.state, decoded.device, decoded.forgotten), text);
}

TEST(SyncStateCodec, KeepsLoneSurrogatesAndNulCharacters) {
    const std::string text = fileWithRows(rowText(
        R"("fields":{"t\u0000":{"hlc":"0000000000005-00000-d\ud800","value":"a\u0000\udc00b\ud83d\ude00"}},"heads":[])"));
    const SyncState state = SyncStateCodec::decode(text);
    const SyncRow& row = **state.find(RowId("song", "u1"));
    ASSERT_EQ(row.fields().size(), 1u);
    EXPECT_EQ(row.fields()[0].first, std::string("t\0", 2));
    // A lone surrogate is held as the three bytes UTF-8 would use if it allowed one: D800 becomes
    // ED A0 80.
    EXPECT_EQ(row.fields()[0].second.hlc().node(), "d\xED\xA0\x80");
    // Ten bytes: a, U+0000, three for DC00, b, four for the joined pair. The literal is split
    // before b because b is a hex digit and would be read as part of \x80.
    EXPECT_EQ(row.fields()[0].second.value().asString(), std::string("a\0\xED\xB0\x80" "b\xF0\x9F\x98\x80", 10));
    // Lone surrogates go back to escapes, while the pair D83D DE00 comes out as plain UTF-8. The
    // absorbed list, absent from the input, is written as empty.
    EXPECT_EQ(SyncStateCodec::encode(state),
              fileWithRows(R"({"absorbed":[],"fields":{"t\u0000":{"hlc":"0000000000005-00000-d\ud800",)"
                           R"("value":"a\u0000\udc00b)" "\xF0\x9F\x98\x80" R"("}},"heads":[],"kind":"song","uuid":"u1"})"));
}

// Short texts repeat from row to row and may be read once per file; each
// row must still read back its own text, whatever falls on the same place
// (thousands of distinct texts, lengths on both sides of the shared ones,
// escapes, U+0000, texts beyond U+FFFF, a text again after many others).
TEST(SyncStateCodec, EveryRowReadsBackItsOwnShortTexts) {
    std::vector<std::string> texts = {"", "G", "g", "4/4", std::string("a\0b", 3), "\"quoted\"", "\xC3\xA9t\xC3\xA9",
                                      "\xF0\x9F\x98\x80", "line\nnext", std::string(40, 'x'), std::string(41, 'x'),
                                      std::string(39, 'y') + "\xC3\xA9"};
    // Each text is a run of the letter k followed by the number, so no two are alike: k = 50 gives
    // seven letters and then 50. Lengths run from 1 to 46 bytes.
    for (int k = 0; k < 3000; ++k) texts.push_back(std::string(static_cast<std::size_t>(k % 43), 'k') + std::to_string(k));
    std::vector<SyncState::Entry> rows;
    for (std::size_t k = 0; k < texts.size() * 2; ++k) {
        // Every text twice: once early, once after all the others.
        const std::string& text = texts[k % texts.size()];
        char uuid[16];
        // Six padded digits keep the uuid order equal to the order of k. The file is sorted by
        // uuid, so the second round of texts does come after the whole first round.
        std::snprintf(uuid, sizeof uuid, "u%06zu", k);
        // Field b walks the 3012 texts in steps of seven, and as seven does not divide 3012 it
        // still reaches each of them. For k = 1, a is texts[1] and b is texts[7].
        rows.emplace_back(RowId("song", uuid),
                          std::make_shared<const SyncRow>(SyncRow({{"a", Reg(text, Hlc(1, 0, "d"))},
                                                                   {"b", Reg(texts[(k * 7) % texts.size()], Hlc(2, 0, "d"))}})));
    }
    const SyncState state(rows);
    const std::string file = SyncStateCodec::encode(state);
    const SyncState decoded = SyncStateCodec::decode(file);
    ASSERT_EQ(decoded.rows().size(), rows.size());
    // Row by row first, so that a mixed-up text is reported with the row it landed in; the
    // comparison of whole states below only says that something differs.
    for (const auto& [id, row] : rows) {
        const SyncRowPtr* read = decoded.find(id);
        ASSERT_NE(read, nullptr) << id.toString();
        EXPECT_EQ((*read)->field("a")->value().asString(), row->field("a")->value().asString()) << id.toString();
        EXPECT_EQ((*read)->field("b")->value().asString(), row->field("b")->value().asString()) << id.toString();
    }
    EXPECT_EQ(decoded, state);
    EXPECT_EQ(SyncStateCodec::encode(decoded), file);
}

TEST(SyncStateCodec, RefusesDamagedFiles) {
    const std::string okRow = rowText(R"("fields":{},"heads":[])");
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a list at the root", "[]", "la radice non è un oggetto"},
        {"format missing", R"({"rows":[]})", "format mancante o non valido"},
        {"format 1.0", R"({"format":1.0,"rows":[]})", "format mancante o non valido"},
        {"format 0", R"({"format":0,"rows":[]})", "format mancante o non valido"},
        {"format as text", R"({"format":"1","rows":[]})", "format mancante o non valido"},
        {"rows missing", R"({"format":1})", "rows non è una lista"},
        {"rows an object", R"({"format":1,"rows":{}})", "rows non è una lista"},
        {"row not an object", fileWithRows("3"), "riga non valida"},
        {"kind not a text", fileWithRows(R"({"kind":1,"uuid":"u","fields":{},"heads":[]})"), "kind non è una stringa"},
        {"uuid missing", fileWithRows(R"({"kind":"song","fields":{},"heads":[]})"), "uuid non è una stringa"},
        {"repeated row", fileWithRows(okRow + "," + okRow), "riga ripetuta"},
        {"fields a list", fileWithRows(rowText(R"("fields":[],"heads":[])")), "fields non è un oggetto"},
        {"heads missing", fileWithRows(rowText(R"("fields":{})")), "heads non è una lista"},
        {"field without value", fileWithRows(rowText(R"("fields":{"t":{"hlc":"0000000000005-00000-d"}},"heads":[])")),
         "campo non valido"},
        {"field hlc a number", fileWithRows(rowText(R"("fields":{"t":{"hlc":5,"value":1}},"heads":[])")),
         "hlc non è una stringa"},
        {"field hlc malformed", fileWithRows(rowText(R"("fields":{"t":{"hlc":"5-0-d","value":1}},"heads":[])")),
         "Hlc non valido"},
        {"infinite value", fileWithRows(rowText(R"("fields":{"t":{"hlc":"0000000000005-00000-d","value":[1e400]}},"heads":[])")),
         "valore non valido: numero non finito"},
        {"head not an object", fileWithRows(rowText(R"("fields":{},"heads":["x"])")), "head non valido"},
        {"rev a number", fileWithRows(rowText(R"("fields":{},"heads":[{"rev":1,"content":"k","ancestors":[],"hlc":"0000000000005-00000-d"}])")),
         "rev non è una stringa"},
        {"content missing", fileWithRows(rowText(R"("fields":{},"heads":[{"rev":"r","ancestors":[],"hlc":"0000000000005-00000-d"}])")),
         "content non è una stringa"},
        {"ancestor a number", fileWithRows(rowText(R"("fields":{},"heads":[{"rev":"r","content":"k","ancestors":[1],"hlc":"0000000000005-00000-d"}])")),
         "ancestors non è una lista di stringhe"},
        {"head hlc missing", fileWithRows(rowText(R"("fields":{},"heads":[{"rev":"r","content":"k","ancestors":[]}])")),
         "hlc non è una stringa"},
        {"absorbed null", fileWithRows(rowText(R"("fields":{},"heads":[],"absorbed":null)")),
         "absorbed non è una lista di stringhe"},
        {"not JSON", "{\"format\":1,", "JSON non valido: fine inattesa del testo"},
        {"invalid UTF-8", "{\"format\":1,\"rows\":[],\"x\":\"\xFF\"}", "JSON non valido: UTF-8 non valido"},
        {"raw surrogate bytes", "{\"format\":1,\"rows\":[],\"x\":\"\xED\xA0\x80\"}", "JSON non valido: UTF-8 non valido"},
        {"trailing text", R"({"format":1,"rows":[]} x)", "JSON non valido: testo dopo il valore"},
    };
    for (const Case& c : cases) {
        try {
            SyncStateCodec::decodeWithDevice(c.text);
            ADD_FAILURE() << c.name << ": decoded";
        } catch (const SyncFormatError& e) {
            EXPECT_EQ(e.message(), c.message) << c.name;
        }
    }
}

// A file's syntax is checked whole before what its rows mean: a fault of a
// row early in the file gives way to a broken byte further on, and a row
// read without fault does not make a broken file readable.
TEST(SyncStateCodec, BrokenSyntaxAnywhereComesBeforeAFaultyRow) {
    // Valid JSON with a fault of meaning: in a sound file it would be refused with "kind non è una
    // stringa".
    const std::string badRow = R"({"kind":1,"uuid":"u","fields":{},"heads":[]})";
    const std::string okRow = rowText(R"("fields":{},"heads":[])");
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    // Only the syntax fault may be reported. In the second case the later row has a malformed hlc
    // as well as the stray comma; in the last, the bad escape \q wins over both the faulty row and
    // format 2, which would otherwise raise SyncFormatTooNewException.
    const std::vector<Case> cases = {
        {"broken value after the rows", R"({"format":1,"rows":[)" + badRow + R"(],"x":tru})",
         "JSON non valido: valore sconosciuto"},
        {"broken later row", fileWithRows(badRow + "," + rowText(R"("fields":{"t":{"hlc":"x","value":[1,]}},"heads":[])", "u2")),
         "JSON non valido: carattere inatteso"},
        {"repeated row, then broken text", fileWithRows(okRow + "," + okRow) + " x", "JSON non valido: testo dopo il valore"},
        {"sound rows, unclosed root", R"({"format":1,"rows":[)" + okRow + "]", "JSON non valido: fine inattesa del testo"},
        {"sound rows, bad key after them", R"({"rows":[)" + okRow + R"(],"format":1,3:1})",
         "JSON non valido: atteso un testo"},
        {"faulty row, then a newer format", R"({"rows":[)" + badRow + R"(],"format":2,"x":"\q"})",
         "JSON non valido: sequenza di escape non valida"},
    };
    for (const Case& c : cases) {
        try {
            SyncStateCodec::decodeWithDevice(c.text);
            ADD_FAILURE() << c.name << ": decoded";
        } catch (const SyncFormatError& e) {
            EXPECT_EQ(e.message(), c.message) << c.name;
        }
    }
}

// Damaged copies of a sound file (a byte changed or dropped): whenever the
// text is no JSON, the read refuses it as broken JSON at the place the
// syntax check names, and never returns a state.
TEST(SyncStateCodec, EveryDamagedByteOfASoundFileFailsWhereTheSyntaxCheckDoes) {
    std::vector<SyncState::Entry> entries;
    // Two rows that differ in shape: u0 is a song without heads, u1 a score with one, so that the
    // damage also falls on the text of a head.
    for (int k = 0; k < 2; ++k) {
        entries.emplace_back(RowId(k % 2 == 0 ? "song" : "score", "u" + std::to_string(k)),
                             std::make_shared<const SyncRow>(SyncRow(
                                 {{"title", Reg("T\xC3\xA9 \"" + std::to_string(k), Hlc(5 + k, 0, "d"))},
                                  {"tags", Reg(JsonValue::list({JsonValue(1.5), JsonValue(), JsonValue(true)}), Hlc(6, k, "e"))}},
                                 k % 2 == 1 ? std::vector<ContentHead>{ContentHead("r", "k", {"a"}, Hlc(7, 0, "d"))}
                                            : std::vector<ContentHead>{},
                                 {"q"})));
    }
    const ForgottenMap forgotten = {{"z", ForgottenEntry(false, Hlc(3, 0, "n"), "n")}};
    const std::string sound =
        SyncStateCodec::encode(SyncState(std::move(entries)), SyncDeviceInfo("P", SyncDeviceKind::tablet), forgotten);
    // Structural characters, a backslash, a space, a digit, a letter, a control character, and a
    // byte that UTF-8 never uses.
    const std::string replacements = "{]\",:\\ 0a\x01\xFF";
    std::size_t refused = 0;
    for (std::size_t at = 0; at < sound.size(); ++at) {
        // One turn more than there are replacements: the last value of r stands for dropping the
        // byte.
        for (std::size_t r = 0; r <= replacements.size(); ++r) {
            std::string text = sound;
            if (r == replacements.size()) {
                text.erase(at, 1);
            } else {
                if (text[at] == replacements[r]) continue;
                text[at] = replacements[r];
            }
            std::optional<SyncFormatError> syntax;
            try {
                SyncJsonCursor(text).validateDocument();
            } catch (const SyncFormatError& e) {
                syntax = e;
            }
            // A copy that is still JSON, such as one with a changed letter in a text, may decode
            // or be refused for its meaning; neither is judged here.
            if (!syntax) continue;
            ++refused;
            try {
                SyncStateCodec::decodeWithDevice(text);
                ADD_FAILURE() << "decoded a broken text: " << text;
            } catch (const SyncFormatError& e) {
                // rfind from position 0 matches only at the start, so this tests for the prefix.
                EXPECT_EQ(e.message().rfind("JSON non valido: ", 0), 0u) << e.message() << " in " << text;
                EXPECT_EQ(e.offset(), syntax->offset()) << text;
            }
        }
    }
    // Guards against an empty pass: on average more than one copy per byte must have been broken
    // JSON.
    EXPECT_GT(refused, sound.size());
}

// Damaged copies of a sound stored row (a byte changed or dropped): a text
// that is no JSON is refused as broken JSON where the syntax check says, and
// any other text reads the same through one reader kept for many rows as
// through decodeRow alone: the same row or the same error.
TEST(SyncStateCodec, EveryDamagedByteOfAStoredRowFailsWhereTheSyntaxCheckDoes) {
    const SyncRow sound({{"title", Reg("T\xC3\xA9 \"x", Hlc(5, 0, "d"))},
                         {"tags", Reg(JsonValue::list({JsonValue(1.5), JsonValue(), JsonValue::map({{"k", "G"}})}), Hlc(6, 1, "e"))},
                         {"key", Reg("G", Hlc(7, 2, "d"))}},
                        {ContentHead("r", "k", {"a"}, Hlc(7, 0, "d"))}, {"q"});
    const std::string text = SyncStateCodec::encodeRow(RowId("score", "u1"), sound);
    const std::string replacements = "{]\",:\\ 0a\x01\xFF";
    // One reader serves all the damaged texts, so anything left over in it from a refused text
    // would show as a difference from decodeRow below.
    SyncStateCodec::RowTextReader reader;
    std::size_t refused = 0;
    std::size_t read = 0;
    // The end itself counts as a position, since text can be inserted there though nothing can be
    // replaced or dropped.
    for (std::size_t at = 0; at <= text.size(); ++at) {
        // Two turns past the replacements: r equal to their number inserts " x", and one more
        // drops the byte.
        for (std::size_t r = 0; r <= replacements.size() + 1; ++r) {
            std::string damaged = text;
            if (r == replacements.size() + 1) {
                if (at == text.size()) continue;
                damaged.erase(at, 1);
            } else if (r == replacements.size()) {
                // Inside a text this keeps the JSON sound and changes the value; at the end it is
                // trailing text after the root.
                damaged.insert(at, " x");
            } else {
                if (at == text.size() || damaged[at] == replacements[r]) continue;
                damaged[at] = replacements[r];
            }
            std::optional<SyncFormatError> syntax;
            try {
                SyncJsonCursor(damaged).validateDocument();
            } catch (const SyncFormatError& e) {
                syntax = e;
            }
            std::optional<std::pair<RowId, SyncRow>> alone;
            std::optional<SyncFormatError> aloneError;
            try {
                alone = SyncStateCodec::decodeRow(damaged);
            } catch (const SyncFormatError& e) {
                aloneError = e;
            }
            std::optional<std::pair<RowId, SyncRow>> kept;
            std::optional<SyncFormatError> keptError;
            try {
                kept = reader.read(damaged);
            } catch (const SyncFormatError& e) {
                keptError = e;
            }
            if (syntax) {
                ++refused;
                ASSERT_TRUE(aloneError && keptError) << damaged;
                EXPECT_EQ(aloneError->message().rfind("JSON non valido: ", 0), 0u) << aloneError->message() << " in " << damaged;
                // Only the error of decodeRow is held against the syntax check; the reader's is
                // covered by the comparison of the two further down.
                EXPECT_EQ(aloneError->offset(), syntax->offset()) << damaged;
            }
            // Past this point both have a row or both have an error, so each branch can
            // dereference the pair it uses.
            ASSERT_EQ(alone.has_value(), kept.has_value()) << damaged;
            if (alone) {
                ++read;
                EXPECT_EQ(alone->first, kept->first) << damaged;
                EXPECT_EQ(alone->second, kept->second) << damaged;
                EXPECT_EQ(SyncStateCodec::encodeRow(kept->first, kept->second),
                          SyncStateCodec::encodeRow(alone->first, alone->second)) << damaged;
            } else {
                EXPECT_EQ(aloneError->message(), keptError->message()) << damaged;
                EXPECT_EQ(aloneError->source(), keptError->source()) << damaged;
                EXPECT_EQ(aloneError->offset(), keptError->offset()) << damaged;
            }
        }
    }
    EXPECT_GT(refused, text.size());
    // Both outcomes must have occurred, or one branch above would have gone unchecked.
    EXPECT_GT(read, 0u);
    const auto [id, row] = reader.read(text);
    EXPECT_EQ(id, RowId("score", "u1"));
    EXPECT_EQ(row, sound);
}

// source() changes with the fault: the row's id for a repeated row, the offending value as JSON
// text with its quotes, or the name of the field.
TEST(SyncStateCodec, SourcesNameTheFault) {
    try {
        SyncStateCodec::decode(fileWithRows(rowText(R"("fields":{},"heads":[])") + "," + rowText(R"("fields":{},"heads":[])")));
        FAIL();
    } catch (const SyncFormatError& e) {
        EXPECT_EQ(e.source(), std::string("RowId(song, u1)"));
    }
    try {
        SyncStateCodec::decode(R"({"format":"x","rows":[]})");
        FAIL();
    } catch (const SyncFormatError& e) {
        EXPECT_EQ(e.source(), std::string("\"x\""));
    }
    try {
        SyncStateCodec::decode(fileWithRows(rowText(R"("fields":{"title":{"hlc":"0000000000005-00000-d"}},"heads":[])")));
        FAIL();
    } catch (const SyncFormatError& e) {
        EXPECT_EQ(e.source(), std::string("title"));
    }
}

TEST(SyncStateCodec, NewerFormatIsRaisedBeforeAnythingElse) {
    // In the first text the format comes after a broken row, in the second the rows are missing.
    // Either would be a SyncFormatError in format 1, so the version must be settled before the
    // rows are judged.
    for (const std::string& text : {std::string(R"({"rows":[{"broken":true}],"format":2})"),
                                    std::string(R"({"format":2})")}) {
        try {
            SyncStateCodec::decodeWithDevice(text);
            FAIL();
        } catch (const SyncFormatTooNewException& e) {
            EXPECT_EQ(e.format(), 2);
            EXPECT_EQ(e.newest(), 1);
            EXPECT_STREQ(e.what(), "SyncFormatTooNewException: formato 2, supportato fino a 1");
        }
    }
}

TEST(SyncStateCodec, ReadsWhatTheFormatAllows) {
    // Unknown members are passed over at the root, in a row and in a register. A device whose name
    // is blank counts as no device, and a forgotten member that is a list counts as empty, where
    // rows of the wrong type are refused.
    const std::string text = R"({"format":1,"extra":{"a":[1]},"device":{"name":"  ","kind":"tablet"},"forgotten":[],"rows":[)" +
                             rowText(R"("fields":{"t":{"hlc":"0000000000005-00000-d","value":null,"x":1}},"heads":[],"more":0)") +
                             "]}";
    const DecodedSyncState decoded = SyncStateCodec::decodeWithDevice(text);
    EXPECT_FALSE(decoded.device);
    EXPECT_TRUE(decoded.forgotten.empty());
    const SyncRow& row = **decoded.state.find(RowId("song", "u1"));
    EXPECT_TRUE(row.field("t")->value().isNull());
    EXPECT_TRUE(row.absorbed().empty());
    // Integers beyond 64 bits read as doubles.
    const SyncState big = SyncStateCodec::decode(
        fileWithRows(rowText(R"("fields":{"n":{"hlc":"0000000000005-00000-d","value":123456789012345678901234}},"heads":[])")));
    EXPECT_TRUE((*big.find(RowId("song", "u1")))->field("n")->value().isDouble());
}

TEST(SyncStateCodec, ARepeatedKeyCountsOnceWithItsLastValue) {
    // As in any JSON map: the first place, the last value; the earlier,
    // broken register is not looked at.
    const std::string text = R"({"rows":[],"format":3,"format":1,"rows":[)" +
                             rowText(R"("fields":{"t":5,"u":{"hlc":"0000000000001-00000-d","value":1},)"
                                     R"("t":{"hlc":"0000000000005-00000-d","value":"x","value":"y"}},"heads":[])") +
                             "]}";
    const SyncState state = SyncStateCodec::decode(text);
    const SyncRow& row = **state.find(RowId("song", "u1"));
    // Two fields and not three: the last t replaced the first one in its place, ahead of u.
    ASSERT_EQ(row.fields().size(), 2u);
    EXPECT_EQ(row.fields()[0].first, "t");
    EXPECT_EQ(row.fields()[0].second.value().asString(), "y");
    EXPECT_EQ(row.fields()[1].first, "u");
}

// Rows of many fields (an outside file's) keep a repeated name's first
// place and last register on either side of the size where lookups change.
TEST(SyncStateCodec, RepeatedNamesInLargeRowsKeepTheirFirstPlace) {
    for (const int count : {17, 64, 65, 200}) {
        std::string fields;
        std::vector<SyncRow::Field> expected;
        for (int k = 0; k < count; ++k) {
            if (k > 0) fields += ",";
            fields += "\"f" + std::to_string(k) + R"(":{"hlc":"0000000000005-00000-d","value":)" + std::to_string(k) + "}";
            expected.emplace_back("f" + std::to_string(k), Reg(k, Hlc(5, 0, "d")));
        }
        // The first and the last name again, after all others.
        for (const int again : {0, count - 1}) {
            // For 17 fields this repeats f0 and f16. The later stamp and the new value tell the
            // replacing register from the first.
            fields += ",\"f" + std::to_string(again) + R"(":{"hlc":"0000000000006-00000-d","value":"again"})";
            expected[static_cast<std::size_t>(again)].second = Reg("again", Hlc(6, 0, "d"));
        }
        const SyncState state = SyncStateCodec::decode(fileWithRows(rowText("\"fields\":{" + fields + "},\"heads\":[]")));
        const SyncRow& row = **state.find(RowId("song", "u1"));
        ASSERT_EQ(row.fields().size(), static_cast<std::size_t>(count)) << count;
        for (int k = 0; k < count; ++k) {
            EXPECT_EQ(row.fields()[static_cast<std::size_t>(k)], expected[static_cast<std::size_t>(k)]) << count << " " << k;
        }
    }
}

TEST(SyncStateCodec, DeepNestingIsAFormatError) {
    // Deep enough to risk the stack of a reader that called itself once per level without a limit.
    const std::string deep = std::string(10000, '[') + std::string(10000, ']');
    // The same depth inside a field's value, since the limit must hold within rows as well as at
    // the root.
    const std::string inValue =
        fileWithRows(rowText(R"("fields":{"t":{"hlc":"0000000000005-00000-d","value":)" + deep + "}},\"heads\":[]"));
    for (const std::string& text : {deep, inValue}) {
        try {
            SyncStateCodec::decode(text);
            FAIL();
        } catch (const SyncFormatError& e) {
            EXPECT_EQ(e.message(), "JSON non valido: annidamento oltre 256 livelli");
        }
    }
    EXPECT_THROW(SyncStateCodec::decodeRow(deep), SyncFormatError);
    // 256 levels in all still read.
    const std::string deepest = std::string(256, '[') + std::string(256, ']');
    EXPECT_NO_THROW(parseSyncJson(deepest));
    // One more pair of brackets makes 257 levels, the first depth refused.
    EXPECT_THROW(parseSyncJson("[" + deepest + "]"), SyncFormatError);
}

TEST(SyncStateCodec, DecodeRowRefusesWhatIsNoRow) {
    try {
        // The root is sound JSON of the wrong type, so the fault is one of the row and not of the
        // syntax, and the value's text becomes the source.
        SyncStateCodec::decodeRow("[1]");
        FAIL();
    } catch (const SyncFormatError& e) {
        EXPECT_EQ(e.message(), "riga non valida");
        EXPECT_EQ(e.source(), std::string("[1]"));
    }
    EXPECT_THROW(SyncStateCodec::decodeRow(R"({"kind":"k","uuid":1,"fields":{},"heads":[]})"), SyncFormatError);
}

}  // namespace
}  // namespace bramet
