#pragma once

// The song screen's cover: a tap on the sheet's cover opens the cover page
// (choose a picture, remove, or "Search online" through the cover search
// sheet); every change is stored as the song's cover and shown everywhere.
// Main thread only.

#include <functional>
#include <memory>

namespace bramet {

class ProviderScope;
class Score;

// What opens the cover page of a version from the scope; none when the scope
// lacks what the page needs (tests over a bare scope).
std::function<void(std::shared_ptr<const Score>)> scoreCoverOpener(ProviderScope& scope);

}  // namespace bramet
