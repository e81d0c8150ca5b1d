#pragma once

// Puts library songs into a setlist the person picks: the setlists' "Add to
// Setlist" sheet. The library and the song screen offer it without knowing
// the setlists; app/ hands in the setlists' sheet (app/providers/
// feature_services.cpp). Main thread only.
//
//   scope.get(setlistAdderProvider).addToSetlist(scope, {versionUuid}).then(*this, [](auto added) { ... });

#include <optional>
#include <string>
#include <vector>

#include "core/providers/pending.hpp"
#include "core/providers/provider_scope.hpp"

namespace bramet {

class SetlistAdder {
public:
    virtual ~SetlistAdder() = default;
    // Answers true once the versions are stored in a setlist, none when the
    // sheet is dismissed.
    virtual Pending<std::optional<bool>> addToSetlist(ProviderScope& scope, std::vector<std::string> versionUuids) = 0;
};

extern const Provider<SetlistAdder> setlistAdderProvider;

}  // namespace bramet
