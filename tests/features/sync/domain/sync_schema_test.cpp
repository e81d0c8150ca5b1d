// The sync schema: its checks, its equality and the library's ten kinds.

#include "features/sync/domain/sync_schema.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "features/sync/domain/sync_errors.hpp"

namespace bramet {
namespace {

// Runs the schema constructors on declarations that contradict themselves and checks the refusal,
// then checks equality, hashing, text forms and the library's own schema. The refusal tests are
// tables: each case holds a closure that builds a bad schema, refusalOf runs it and turns the
// thrown SyncArgumentError into three plain strings, and the loop compares these with the expected
// ones. Faults within one kind are refused by KindSchema, faults between kinds by SyncSchema, so
// the second table nests kinds that are sound on their own.
struct Refusal {
    std::string name;
    std::string message;
    std::string invalidValue;
};

// Only SyncArgumentError is caught; another exception type passes through to the test framework
// and fails the test there.
Refusal refusalOf(const std::function<void()>& build) {
    try {
        build();
    } catch (const SyncArgumentError& e) {
        return {e.name(), e.message(), e.invalidValue()};
    }
    // Reached only when the build did not throw. No case expects this name, so a schema accepted
    // by mistake fails the name comparison.
    return {"(none)", "", ""};
}

// A reference to the kind 'score' that holds when the field 'kind' is null or "song". It sits at
// namespace scope so that the lambdas below can use it without a capture.
const ConditionalRef kWhenSong("score", "kind", {JsonValue(), JsonValue("song")});

TEST(KindSchema, RefusesWhatNoRowCouldCarry) {
    // The build is kept as a closure because the constructor throws: a schema built directly in
    // the table would end the test before the loop began.
    struct Case {
        const char* what;
        std::function<void()> build;
        Refusal expected;
    };
    // The reported value varies with the fault: the whole field list for 'deleted', the single
    // name for a missing field or a doubled reference, and the text of the list spec for a bad
    // list.
    const Case cases[] = {
        {"deleted among the fields", [] { KindSchema({"title", "deleted"}); },
         {"fields", "'deleted' non è un campo dello schema", "[title, deleted]"}},
        {"required field that is no field", [] { KindSchema({"title"}, {.requiredFields = {"title", "artist"}}); },
         {"requiredFields", "'artist' deve essere anche in fields", "artist"}},
        {"required reference on no field", [] { KindSchema({"title"}, {.requiredRefs = {{"song", "song"}}}); },
         {"requiredRefs", "'song' deve essere anche in fields", "song"}},
        {"conditional reference on no field",
         [] { KindSchema({"kind"}, {.conditionalRefs = {{"score", kWhenSong}}}); },
         {"conditionalRefs", "'score' deve essere anche in fields", "score"}},
        {"conditional reference whose deciding field is no field",
         [] { KindSchema({"score"}, {.conditionalRefs = {{"score", kWhenSong}}}); },
         {"conditionalRefs", "'kind' deve essere anche in fields", "kind"}},
        {"conditional reference that is also required",
         [] {
             KindSchema({"score", "kind"},
                        {.requiredRefs = {{"score", "score"}}, .conditionalRefs = {{"score", kWhenSong}}});
         },
         {"conditionalRefs", "'score' è già un riferimento obbligatorio", "score"}},
        {"list on no field", [] { KindSchema({"name"}, {.lists = {{"items", "setlist_item", "setlist"}}}); },
         {"lists", "'items' deve essere anche in fields", "ListFieldSpec(items -> setlist_item.setlist)"}},
        {"list declared twice",
         [] {
             KindSchema({"items"}, {.lists = {{"items", "setlist_item", "setlist"}, {"items", "note", "parent"}}});
         },
         {"lists", "'items' è dichiarato come lista due volte", "ListFieldSpec(items -> note.parent)"}},
    };
    for (const Case& c : cases) {
        const Refusal r = refusalOf(c.build);
        EXPECT_EQ(r.name, c.expected.name) << c.what;
        EXPECT_EQ(r.message, c.expected.message) << c.what;
        EXPECT_EQ(r.invalidValue, c.expected.invalidValue) << c.what;
    }
}

// Each KindSchema here passes its own checks; the fault shows only when the kinds are looked up in
// each other. References are reported as kind.field, lists by the kind alone.
TEST(SyncSchema, RefusesReferencesThatPointOutside) {
    struct Case {
        const char* what;
        std::function<void()> build;
        Refusal expected;
    };
    const Case cases[] = {
        {"required reference to a missing kind",
         [] { SyncSchema({{"score", KindSchema({"song"}, {.requiredRefs = {{"song", "song"}}})}}); },
         {"kinds", "'score.song': il tipo 'song' non è nello schema", "song"}},
        {"conditional reference to a missing kind",
         [] {
             SyncSchema({{"setlist_item", KindSchema({"score", "kind"}, {.conditionalRefs = {{"score", kWhenSong}}})}});
         },
         {"kinds", "'setlist_item.score': il tipo 'score' non è nello schema", "score"}},
        {"list of a missing child kind",
         [] { SyncSchema({{"setlist", KindSchema({"items"}, {.lists = {{"items", "setlist_item", "setlist"}}})}}); },
         {"kinds", "'setlist': il tipo figlio 'setlist_item' non è nello schema",
          "ListFieldSpec(items -> setlist_item.setlist)"}},
        {"list whose child lacks the parent field",
         [] {
             // The child kind exists this time, but its one field is 'owner' while the list names
             // 'setlist' as the field pointing back to the parent.
             SyncSchema({{"setlist", KindSchema({"items"}, {.lists = {{"items", "setlist_item", "setlist"}}})},
                         {"setlist_item", KindSchema({"owner"})}});
         },
         {"kinds", "'setlist': 'setlist' non è un campo di 'setlist_item'",
          "ListFieldSpec(items -> setlist_item.setlist)"}},
    };
    for (const Case& c : cases) {
        const Refusal r = refusalOf(c.build);
        EXPECT_EQ(r.name, c.expected.name) << c.what;
        EXPECT_EQ(r.message, c.expected.message) << c.what;
        EXPECT_EQ(r.invalidValue, c.expected.invalidValue) << c.what;
    }
    // A reference to a kind declared later is fine: the schema is checked whole.
    EXPECT_NO_THROW(SyncSchema({{"score", KindSchema({"song"}, {.requiredRefs = {{"song", "song"}}})},
                                {"song", KindSchema({"title"})}}));
}

TEST(KindSchema, SortedFieldsFollowUtf16Order) {
    // U+1F3B8 is a surrogate pair (D83C DFB8) and sorts before U+FF01 in
    // UTF-16, though its UTF-8 bytes (F0 …) sort after (EF …).
    const KindSchema k({"b", "\xEF\xBC\x81", "B", "\xF0\x9F\x8E\xB8", "a"});
    // By first UTF-16 unit: 0042, 0061, 0062, D83C, FF01. Comparing bytes would swap the last two.
    EXPECT_EQ(k.sortedFields(), (std::vector<std::string>{"B", "a", "b", "\xF0\x9F\x8E\xB8", "\xEF\xBC\x81"}));
    // Sorting leaves the declared order alone: fields() still begins with "b", the first name
    // given.
    EXPECT_EQ(k.fields().front(), "b");
}

TEST(KindSchema, EqualityTreatsSetsAsSetsAndListsInOrder) {
    const KindSchema a({"x", "y", "kind", "items"},
                       {.requiredFields = {"x", "y"},
                        .requiredRefs = {{"x", "k1"}, {"y", "k2"}},
                        .lists = {{"items", "c", "p"}},
                        .conditionalRefs = {{"kind", ConditionalRef("k3", "x", {JsonValue(1), JsonValue()})}}});
    // The same declaration as a, with the fields, required fields, references and condition values
    // in another order, and 1.0 in place of 1.
    const KindSchema b({"items", "kind", "y", "x"},
                       {.requiredFields = {"y", "x"},
                        .requiredRefs = {{"y", "k2"}, {"x", "k1"}},
                        .lists = {{"items", "c", "p"}},
                        .conditionalRefs = {{"kind", ConditionalRef("k3", "x", {JsonValue(), JsonValue(1.0)})}}});
    EXPECT_EQ(a, b);
    // Equal schemas need equal hashes, so the hash may depend neither on the order of these sets
    // nor on 1 against 1.0.
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_FALSE(a == KindSchema({"x", "y", "kind", "items"}, {.requiredFields = {"x", "y"}}));
    EXPECT_FALSE(KindSchema({"a"}) == KindSchema({"a"}, {.hasContent = true}));
    // The same two specs swapped: the order of lists counts, unlike that of the sets above.
    EXPECT_FALSE(KindSchema({"a", "b"}, {.lists = {{"a", "c", "p"}, {"b", "c", "p"}}}) ==
                 KindSchema({"a", "b"}, {.lists = {{"b", "c", "p"}, {"a", "c", "p"}}}));
    EXPECT_FALSE(ConditionalRef("k", "w", {JsonValue("song")}) == ConditionalRef("k", "w", {JsonValue()}));
}

TEST(BrametSyncSchema, HoldsTheTenKindsOfTheLibrary) {
    const SyncSchema& s = brametSyncSchema();
    std::vector<std::string> names;
    // The order checked is that of declaration, not of the alphabet: song comes before score.
    for (const auto& [name, kind] : s.kinds()) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"collection", "song", "score", "tag", "song_tag", "media_link",
                                               "setlist", "setlist_tag", "setlist_tag_link", "setlist_item"}));
    EXPECT_EQ(&s, &brametSyncSchema());

    const KindSchema& score = *s.find("score");
    EXPECT_TRUE(score.hasContent());
    EXPECT_EQ(std::vector<std::string>(score.sortedFields().begin(), score.sortedFields().begin() + 4),
              (std::vector<std::string>{"bpm", "capo", "chordNotation", "contentType"}));
    EXPECT_EQ(score.fields().size(), 17u);
    EXPECT_FALSE(score.hasField("conflictOf"));

    int withContent = 0;
    for (const auto& [name, kind] : s.kinds()) withContent += kind.hasContent() ? 1 : 0;
    EXPECT_EQ(withContent, 1);

    const KindSchema& setlist = *s.find("setlist");
    ASSERT_EQ(setlist.lists().size(), 1u);
    EXPECT_EQ(setlist.lists()[0], (ListFieldSpec{"items", "setlist_item", "setlist"}));
    const KindSchema& item = *s.find("setlist_item");
    ASSERT_EQ(item.conditionalRefs().size(), 1u);
    EXPECT_EQ(item.conditionalRefs()[0].first, "score");
    // A null kind counts like a song, so the reference applies to it; "pause" is not among the
    // values and switches it off.
    EXPECT_TRUE(item.conditionalRefs()[0].second.isWhen(JsonValue()));
    EXPECT_TRUE(item.conditionalRefs()[0].second.isWhen(JsonValue("song")));
    EXPECT_FALSE(item.conditionalRefs()[0].second.isWhen(JsonValue("pause")));
    // Pairs of field and target kind. The two can differ: the field 'tag' points to the kind
    // setlist_tag, not to the kind tag.
    EXPECT_EQ(s.find("setlist_tag_link")->requiredRefs(),
              (std::vector<std::pair<std::string, std::string>>{{"setlist", "setlist"}, {"tag", "setlist_tag"}}));
    EXPECT_EQ(s.find("tag")->requiredFields(), (std::vector<std::string>{"name", "colorIndex"}));
    EXPECT_EQ(s.find("nothing"), nullptr);
}

TEST(BrametSyncSchema, TextForms) {
    // Kinds are printed sorted by name, whatever the declared order, and a name comes before the
    // longer ones it begins, as setlist_tag before setlist_tag_link.
    EXPECT_EQ(brametSyncSchema().toString(),
              "SyncSchema(collection, media_link, score, setlist, setlist_item, setlist_tag, setlist_tag_link, song, "
              "song_tag, tag)");
    EXPECT_EQ(brametSyncSchema().find("setlist_item")->toString(),
              "KindSchema(bpm,capo,durationSec,kind,label,notes,preferredAccidentals,score,setlist,transposition, "
              "hasContent: false, lists: [], required: {}, refs: {setlist: setlist}, conditional: {score: "
              "ConditionalRef(score when kind in {null, \"song\"})})");
    EXPECT_EQ(SyncSchema(brametSyncSchema().kinds()), brametSyncSchema());
    EXPECT_EQ(SyncSchema(brametSyncSchema().kinds()).hash(), brametSyncSchema().hash());
}

}  // namespace
}  // namespace bramet
