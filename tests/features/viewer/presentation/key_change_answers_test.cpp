/*
 * Checks, against an SQLite library opened for each test, what becomes of a stored song text when
 * a proposed key change is accepted or declined. The fixture saves one score, and its helpers pump
 * until a callback has run, so a test can go step by step. An answer carries the text before and
 * after its change, and undo takes that same answer back, restoring the old text only while the
 * stored text still matches.
 */
#include "features/viewer/presentation/providers/key_change_answers.hpp"

#include <gtest/gtest.h>

#include "core/data/database_test_support.hpp"
#include "features/songs/data/repository_test_support.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"

namespace bramet::test {
namespace {

const std::string kText = "{title: Rise}\n[G]Low\n{c: Chorus}\n[A]High";

struct KeyChangeAnswersTest : ::testing::Test {
    LibraryFile library;
    std::unique_ptr<AppDatabase> db = library.openMain();
    std::shared_ptr<SqliteScoreRepository> scores = std::make_shared<SqliteScoreRepository>(*db);
    std::chrono::system_clock::time_point now{std::chrono::hours(1000)};
    // The clock is read through the fixture when an answer is written. It stands 1000 hours after
    // the epoch while the score is saved with the epoch itself, so a matching updatedAt proves
    // that the answer stamped it.
    KeyChangeAnswers answers{scores, [this] { return now; }};
    KeyChangeProposal proposal{2, "G", "A"};

    void SetUp() override {
        auto t = std::chrono::system_clock::time_point{};
        Score score({.uuid = "v1", .title = "Rise", .content = TextContent{kText}, .createdAt = t, .updatedAt = t});
        await<std::monostate>([&](auto done) { scores->saveScore(score, done); });
    }

    std::string stored() {
        auto score = await<std::optional<Score>>([&](auto done) { scores->getScoreById("v1", done); });
        return std::get<TextContent>(score->content()).rawChordPro;
    }

    std::optional<KeyChangeAnswers::Answered> answer(bool accepted, KeyChangeProposal p) {
        // The outer optional tells that the callback has run; the inner one is the answer itself,
        // empty when nothing was saved.
        std::optional<std::optional<KeyChangeAnswers::Answered>> result;
        answers.answer("v1", kText, p, accepted, [&](auto a) { result = a; });
        EXPECT_TRUE(pumpUntil(nullptr, [&] { return result.has_value(); }));
        return *result;
    }

    bool undo(const KeyChangeAnswers::Answered& a) {
        std::optional<bool> result;
        answers.undo(a, [&](bool restored) { result = restored; });
        EXPECT_TRUE(pumpUntil(nullptr, [&] { return result.has_value(); }));
        return *result;
    }
};

TEST_F(KeyChangeAnswersTest, AnswerWritesTheLineAndUndoGivesTheExactTextBack) {
    struct Case {
        bool accepted;
        const char* inserted;
    };
    // The second case needs the untouched text again, which the undo closing the first pass
    // provides.
    for (auto c : {Case{true, "{key: A}"}, Case{false, "{x_key_ignored: A}"}}) {
        SCOPED_TRACE(c.inserted);
        auto done = answer(c.accepted, proposal);
        ASSERT_TRUE(done.has_value());
        EXPECT_EQ(done->before, kText);
        EXPECT_EQ(stored(), "{title: Rise}\n[G]Low\n" + std::string(c.inserted) + "\n{c: Chorus}\n[A]High");
        auto score = await<std::optional<Score>>([&](auto d) { scores->getScoreById("v1", d); });
        EXPECT_EQ(score->updatedAt(), now);
        EXPECT_TRUE(undo(*done));
        EXPECT_EQ(stored(), kText);
    }
}

TEST_F(KeyChangeAnswersTest, AnAnswerLeavesWhatWasStoredWhileItWaited) {
    // A player fills the length right behind the tap: the answer reads and
    // writes in one step, so the length stays.
    std::optional<std::optional<KeyChangeAnswers::Answered>> result;
    answers.answer("v1", kText, proposal, true, [&](auto a) { result = a; });
    scores->fillEmptyDuration("v1", 200, [](Outcome<bool>) {});
    ASSERT_TRUE(pumpUntil(nullptr, [&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    auto score = await<std::optional<Score>>([&](auto done) { scores->getScoreById("v1", done); });
    EXPECT_EQ(score->durationSec(), std::optional<int>(200));
    EXPECT_EQ(std::get<TextContent>(score->content()).rawChordPro, (*result)->after);
}

TEST_F(KeyChangeAnswersTest, ASecondAnswerIsNeverErased) {
    // Both answers are computed from the stored text at their tap, one after the other.
    std::optional<KeyChangeAnswers::Answered> first, second;
    int pending = 2;
    answers.answer("v1", kText, proposal, true, [&](auto a) { first = a, --pending; });
    // This line goes in at 1, above the first answer's line at 2, so the earlier insertion does
    // not shift its place.
    answers.answer("v1", kText, KeyChangeProposal{1, "G", "E"}, false, [&](auto a) { second = a, --pending; });
    ASSERT_TRUE(pumpUntil(nullptr, [&] { return pending == 0; }));
    ASSERT_TRUE(first && second);
    const std::string both = "{title: Rise}\n{x_key_ignored: E}\n[G]Low\n{key: A}\n{c: Chorus}\n[A]High";
    EXPECT_EQ(stored(), both);
    // Undo of the first no longer matches the stored text: nothing changes.
    EXPECT_FALSE(undo(*first));
    EXPECT_EQ(stored(), both);
    // The second answer's "before" already holds the first answer's line, so its undo leaves that
    // line standing.
    EXPECT_TRUE(undo(*second));
    EXPECT_EQ(stored(), first->after);
}

TEST_F(KeyChangeAnswersTest, AGoneVersionSavesNothing) {
    std::optional<std::optional<KeyChangeAnswers::Answered>> result;
    // An unknown id still gets its callback, with an empty answer; without it the pump below would
    // never be satisfied.
    answers.answer("missing", kText, proposal, true, [&](auto a) { result = a; });
    ASSERT_TRUE(pumpUntil(nullptr, [&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value());
    EXPECT_EQ(stored(), kText);
}

}  // namespace
}  // namespace bramet::test
