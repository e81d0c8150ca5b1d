/*
 * Follows the cover result of one version and reduces it to what a header shows. Each load keeps
 * the previous value while it reads, and an invalidation starts another load. Listeners are told
 * when the result or the request set changes, and can then derive the state again from the result,
 * the stored path and the request flag.
 */
#include "features/viewer/presentation/providers/sheet_cover_result.hpp"

#include "features/covers/presentation/cover_art_providers.hpp"

namespace bramet {

SheetCoverState sheetCoverStateOf(const std::optional<CoverResultValue>& result,
                                  const std::optional<std::string>& storedPath, bool requested, bool interactive) {
    SheetCoverState state;
    // A loading or failed result keeps the previous one: its path still counts.
    if (result && result->value() && result->value()->coverPath) state.path = result->value()->coverPath;
    if (!state.path) state.path = storedPath;
    // Once there is a path, neither a search nor a failure is shown.
    if (state.path || !result) return state;
    // Loading alone does not count as a search; the version must also have been requested.
    state.searching = result->isLoading() && requested;
    state.failed = interactive && !state.searching && result->hasError();
    return state;
}

const Provider<SheetCoverSource> sheetCoverSourceProvider{
    "sheetCoverSource", [](ProviderScope& s) {
        return std::make_shared<SheetCoverSource>(
            SheetCoverSource{s.get(coverArtFetchProvider), s.get(coverArtAutoFetchRequestProvider)});
    }};

std::weak_ptr<SheetCoverSource> sheetCoverSourceOf(ProviderScope& scope) {
    try {
        return scope.share(sheetCoverSourceProvider);
    } catch (const ProviderError&) {
        return {};
    }
}

SheetCoverResult::SheetCoverResult(std::weak_ptr<SheetCoverSource> source, std::string versionUuid)
    : _source(std::move(source)), _uuid(std::move(versionUuid)) {
    if (auto s = _source.lock()) {
        _invalidated = s->fetch.signalInvalidated().connect([this](const std::string& uuid) {
            // An empty uuid in the signal stands for every version.
            if (uuid.empty() || uuid == _uuid) load();
        });
        _requests = s->requests.state().signalChanged().connect([this](const CoverRequestSet&) { _changed.emit(); });
    }
    load();
}

SheetCoverResult::~SheetCoverResult() {
    *_alive = false;
    // Safe also when the holders are gone: their signals emptied these.
    _invalidated.disconnect();
    _requests.disconnect();
}

bool SheetCoverResult::requested() const {
    auto s = _source.lock();
    return s && s->requests.contains(_uuid);
}

void SheetCoverResult::load() {
    auto source = _source.lock();
    if (!source) return;
    auto previous = _value.value();
    _value = CoverResultValue::loading(previous);
    // Numbers each read so a late one is recognised: if read 1 is pending when an invalidation
    // starts read 2, the finish of 1 finds 2 here and is dropped.
    const int generation = ++_generation;
    Task<CoverArtAttemptResult> reading = source->fetch.get(_uuid);
    auto finish = [this, alive = _alive, generation, previous, reading] {
        // A result read again meanwhile (invalidated) replaces this one.
        if (!*alive || generation != _generation) return;
        try {
            _value = CoverResultValue::data(reading.result());
        } catch (const std::exception& e) {
            _value = CoverResultValue::error(e.what(), previous);
        } catch (...) {
            _value = CoverResultValue::error("unknown error", previous);
        }
        _changed.emit();
    };
    // A finished read is taken over at once, so listeners get one signal and never see the loading
    // value; a pending one signals now and again at its end.
    if (reading.done()) {
        finish();
        return;
    }
    _changed.emit();
    reading.onDone(std::move(finish));
}

}  // namespace bramet
