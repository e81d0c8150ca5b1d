#pragma once

// Lines that imported songs append after the lyrics: a listening link of the
// song followed by a capo note ("https://youtu.be/x capo 3"). Taking them out
// and raising the chords by the capo folds the capo into the chords. Static,
// pure and never throwing; any thread.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace bramet {

struct ListenCapoResult {
    int capo = 0;      // 1 to 11
    std::string text;  // the lines removed, raised by `capo` semitones

    bool operator==(const ListenCapoResult&) const = default;
};

class ListenCapoLines {
public:
    // The text without its trailing run of ")].,;:!?}".
    static std::string trimUrlTail(std::string_view text);

    // Puts a blank between an address and a "capo" glued to its end
    // ("https://x.y/zcapo 2" becomes "https://x.y/z capo 2").
    static std::string unglueCapo(std::string_view line);

    // None unless at least one line holds only links of `links` and one capo
    // note, and all such lines agree on the capo.
    static std::optional<ListenCapoResult> cleanImported(std::string_view text, const std::set<std::string>& links);

    // Every bracketed chord, every {define} shape and every {key} value moved
    // up `semitones`.
    static std::string raise(std::string_view text, int semitones);
};

}  // namespace bramet
