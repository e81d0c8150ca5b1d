#pragma once

// The cover a song's sheet header shows: the version's cover result (read
// once per run through the fetch family, read again when it is
// invalidated), whether its automatic search is running, and whether the
// search failed. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include "core/providers/async_value.hpp"
#include "core/providers/provider_scope.hpp"
#include "features/covers/presentation/cover_art_fetch.hpp"
#include "features/songs/presentation/cover_art_requests.hpp"

namespace bramet {

using CoverResultValue = AsyncValue<CoverArtAttemptResult>;

struct SheetCoverState {
    std::optional<std::string> path;
    bool searching = false;  // the automatic search for this version runs
    bool failed = false;     // it ended in an error and there is no cover to show

    bool operator==(const SheetCoverState&) const = default;
};

// `result` none: nothing watched, the stored path is all there is.
// `requested`: the version is in the automatic-fetch request set.
// `interactive`: only a cover the user can act on shows a failure.
SheetCoverState sheetCoverStateOf(const std::optional<CoverResultValue>& result,
                                  const std::optional<std::string>& storedPath, bool requested, bool interactive);

// The holders a sheet reads its cover result from. It lives in the scope
// with them; sheets hold it weakly, so a sheet that outlives its scope (a
// page on its way out) reads nothing more.
struct SheetCoverSource {
    CoverArtFetchFamily& fetch;
    CoverArtAutoFetchRequests& requests;
};

extern const Provider<SheetCoverSource> sheetCoverSourceProvider;

// The scope's source; empty in a scope without cover holders.
std::weak_ptr<SheetCoverSource> sheetCoverSourceOf(ProviderScope& scope);

// One version's cover result, followed while the object lives.
class SheetCoverResult {
public:
    SheetCoverResult(std::weak_ptr<SheetCoverSource> source, std::string versionUuid);
    ~SheetCoverResult();
    SheetCoverResult(const SheetCoverResult&) = delete;
    SheetCoverResult& operator=(const SheetCoverResult&) = delete;

    const std::string& versionUuid() const { return _uuid; }
    const CoverResultValue& value() const { return _value; }
    bool requested() const;
    // The result or the request set changed.
    sigc::signal<void()>& signalChanged() { return _changed; }

private:
    void load();

    std::weak_ptr<SheetCoverSource> _source;
    std::string _uuid;
    CoverResultValue _value = CoverResultValue::loading();
    int _generation = 0;
    sigc::signal<void()> _changed;
    sigc::connection _invalidated;
    sigc::connection _requests;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
