#pragma once

// Writes the reader's answer to a key-change proposal into the version's
// text and takes it back on Undo. Each answer is computed from the text
// stored at the moment of the tap, and answers and undos are saved one
// after another, so a second answer never erases the first; Undo restores
// only while the stored text is still the one the answer wrote. Main
// thread only.

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/songs/data/score_repository.hpp"
#include "features/songs/domain/models/key_change_proposal.hpp"

namespace bramet {

class KeyChangeAnswers {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // What one answer changed: the text before it and the text it stored.
    struct Answered {
        std::string uuid;
        std::string before;
        std::string after;
    };

    explicit KeyChangeAnswers(std::shared_ptr<ScoreRepository> scores,
                              Clock clock = [] { return std::chrono::system_clock::now(); });
    ~KeyChangeAnswers();
    KeyChangeAnswers(const KeyChangeAnswers&) = delete;
    KeyChangeAnswers& operator=(const KeyChangeAnswers&) = delete;

    // Inserts "{key: X}" (accepted) or "{x_key_ignored: X}" before the
    // proposal's line, found in the stored text by its place in `shownText`
    // (the text the proposal was made from). `done` gets none when nothing
    // was saved (the version is gone or a step failed; logged).
    void answer(std::string uuid, std::string shownText, KeyChangeProposal proposal, bool accepted,
                std::function<void(std::optional<Answered>)> done);
    // Saves the text from before the answer, if the stored text is still the
    // answered one; `done` tells whether it did.
    void undo(Answered answered, std::function<void(bool restored)> done);

private:
    using Job = std::function<void(std::function<void()> finished)>;
    void enqueue(Job job);
    void runNext();
    // Reads the stored version, lets `change` give its new text (none: no
    // save), and saves it.
    void rewrite(const std::string& uuid, std::function<std::optional<std::string>(const std::string&)> change,
                 std::function<void(std::optional<std::string> before)> done);

    std::shared_ptr<ScoreRepository> _scores;
    Clock _clock;
    std::deque<Job> _jobs;
    bool _running = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
