#pragma once

// Opens the add-song sheet: how a new song comes into the library (files, a
// web site, a PDF, another app's backup, a blank song). The library and the
// setlists offer it without knowing the import; app/ hands in the import's
// sheet (app/providers/feature_services.cpp). Main thread only.

#include <functional>
#include <string>

#include "core/providers/provider_scope.hpp"

namespace bramet {

// The sheet's first page: every source, or only the other apps' backups
// (the empty library's card for songs from another app).
enum class SongSources { all, otherApps };

class SongAdder {
public:
    virtual ~SongAdder() = default;
    // The library's add button, list action and Ctrl+N.
    virtual void addSong(ProviderScope& scope, SongSources sources) = 0;
    // A song searched in a setlist that is not in the library: the setlist
    // waits for the new song until the sheet closes without handing one on.
    virtual void addSongForSetlist(ProviderScope& scope, const std::string& setlistUuid, const std::string& query,
                                   std::function<void(bool handedOn)> onClosed) = 0;
};

extern const Provider<SongAdder> songAdderProvider;

}  // namespace bramet
