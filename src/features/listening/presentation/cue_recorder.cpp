/*
 * Keeps the cues in a plain list, searched from the front, and signals after each change.
 */
#include "features/listening/presentation/cue_recorder.hpp"

namespace bramet {

void CueRecorder::setCues(std::vector<Cue> cues) {
    // An equal list signals nothing, sparing listeners a needless refresh.
    if (cues == _cues) return;
    _cues = std::move(cues);
    _changed.emit();
}

void CueRecorder::record(int line, std::int64_t ms) {
    _cues.emplace_back(line, ms);
    _changed.emit();
}

std::optional<std::int64_t> CueRecorder::msOf(int line) const {
    for (const auto& [at, ms] : _cues) {
        if (at == line) return ms;
    }
    return std::nullopt;
}

}  // namespace bramet
