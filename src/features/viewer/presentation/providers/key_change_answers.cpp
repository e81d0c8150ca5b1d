/*
 * Stores answers to key-change proposals, and their undos, one at a time. Both go through
 * rewrite(), which queues a job; the job has the repository run a text change inside its update,
 * reports the outcome, and then lets the next job start. An answer moves the proposal to its place
 * in the stored text before inserting, and hands out the texts before and after, which undo later
 * needs. Results that arrive after this object is destroyed are dropped without calling the caller
 * back.
 */
#include "features/viewer/presentation/providers/key_change_answers.hpp"

#include "core/logging/app_logger.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/utils/chords/key_change_finder.hpp"

namespace bramet {

namespace {
constexpr const char* kKeyChangeAnswersTag = "Viewer";

// The proposal's line of the shown text, found again in the stored one: the
// lines stored since (earlier answers) are skipped over, so an answer given
// before the sheet rebuilt still lands before its own line. Unmatched texts
// (edited elsewhere meanwhile) keep the line number.
int anchoredLine(const std::string& shown, const std::string& stored, int line) {
    if (shown == stored) return line;
    const auto before = text::splitLines(shown);
    const auto after = text::splitLines(stored);
    // A line equal to the line count is allowed and means the end of the text.
    if (line < 0 || static_cast<std::size_t>(line) > before.size()) return line;
    std::size_t j = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (j == static_cast<std::size_t>(line)) return static_cast<int>(i);
        if (j < before.size() && after[i] == before[j]) ++j;
    }
    // All shown lines were matched and the place is after the last of them, so the loop ended
    // before it could return it.
    if (j == static_cast<std::size_t>(line) && j == before.size()) return static_cast<int>(after.size());
    return line;
}

}  // namespace

KeyChangeAnswers::KeyChangeAnswers(std::shared_ptr<ScoreRepository> scores, Clock clock)
    : _scores(std::move(scores)), _clock(std::move(clock)) {}

KeyChangeAnswers::~KeyChangeAnswers() { *_alive = false; }

// Starts the job at once when none is running; otherwise the running job's finish picks it up.
void KeyChangeAnswers::enqueue(Job job) {
    _jobs.push_back(std::move(job));
    if (!_running) runNext();
}

void KeyChangeAnswers::runNext() {
    if (_jobs.empty()) {
        _running = false;
        return;
    }
    _running = true;
    auto job = std::move(_jobs.front());
    _jobs.pop_front();
    auto alive = _alive;
    // Each job has to call its finish callback, on failure too, or the queue stops there. _running
    // stays true between jobs, so one enqueued meanwhile waits its turn.
    job([this, alive] {
        if (*alive) runNext();
    });
}

void KeyChangeAnswers::rewrite(const std::string& uuid,
                               std::function<std::optional<std::string>(const std::string&)> change,
                               std::function<void(std::optional<std::string> before)> done) {
    enqueue([this, uuid, change = std::move(change), done = std::move(done)](std::function<void()> finished) {
        auto alive = _alive;
        // Read and written in one transaction: a title, duration or link
        // saved while the answer waited is never written back over.
        struct Seen {
            std::optional<std::string> before;
            std::string why;
        };
        auto seen = std::make_shared<Seen>();  // filled on the worker, read once its answer is back
        Clock clock = _clock;
        _scores->updateScore(
            uuid,
            [change, clock, seen](const Score& score) -> std::optional<Score> {
                const auto* text = chordProTextOf(score.content());
                if (!text) {
                    seen->why = "the version has no text";
                    return std::nullopt;
                }
                auto next = change(*text);
                // A change that declines leaves the reason empty, so no warning is logged below;
                // it is up to the change to log its own.
                if (!next) return std::nullopt;
                seen->before = *text;
                return score.copyWith({.content = TextContent{*next}, .updatedAt = clock()});
            },
            [alive, seen, done, finished](Outcome<std::optional<Score>> written) {
                if (!*alive) return;
                if (!written.ok()) {
                    AppLogger::warning("Key change not saved: " + written.errorMessage(), kKeyChangeAnswersTag);
                    done(std::nullopt);
                } else if (!written.value()) {
                    if (!seen->why.empty()) AppLogger::warning("Key change not saved: " + seen->why, kKeyChangeAnswersTag);
                    done(std::nullopt);
                } else {
                    // The caller hears the result before the next job starts. The finish callback
                    // tests the alive flag again, so the caller may destroy this object from here.
                    done(seen->before);
                }
                finished();
            });
    });
}

void KeyChangeAnswers::answer(std::string uuid, std::string shownText, KeyChangeProposal proposal, bool accepted,
                              std::function<void(std::optional<Answered>)> done) {
    // Filled while the change runs and read when the save is reported, so both callbacks share it.
    auto after = std::make_shared<std::string>();
    rewrite(
        uuid,
        [shownText = std::move(shownText), proposal, accepted, after](const std::string& stored)
            -> std::optional<std::string> {
            KeyChangeProposal anchored = proposal;
            anchored.line = anchoredLine(shownText, stored, proposal.line);
            *after = KeyChangeFinder::answer(stored, anchored, accepted);
            return *after;
        },
        [uuid, after, done = std::move(done)](std::optional<std::string> before) {
            // Without a text from before, nothing was saved, even if the new text had already been
            // computed.
            if (!before) return done(std::nullopt);
            done(Answered{uuid, *before, *after});
        });
}

void KeyChangeAnswers::undo(Answered answered, std::function<void(bool restored)> done) {
    auto uuid = answered.uuid;
    rewrite(
        uuid,
        [answered](const std::string& stored) -> std::optional<std::string> {
            // The whole text must match, so answers are undone newest first. If answer one made T1
            // from T0 and answer two made T2, undoing one is refused while T2 is stored; undoing
            // two brings back T1, and then one can be undone to T0.
            if (stored != answered.after) {
                AppLogger::info("Key change not undone: the text changed since", kKeyChangeAnswersTag);
                return std::nullopt;
            }
            return answered.before;
        },
        [done = std::move(done)](std::optional<std::string> before) { done(before.has_value()); });
}

}  // namespace bramet
