#pragma once

// Where the song about to be created came from, remembered for a short while:
// a producer (a song-site fetch, a ChordPro or PDF file, another app's backup)
// begins it just before it opens the editor or the folder import screen, and
// that screen takes it when it starts, so that the import is reported with
// the right properties. One that nobody takes within two minutes is never
// applied to a later, unrelated song. Main thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/domain/analytics/analytics_vocabulary.hpp"

namespace bramet {

struct ImportAttribution {
    ImportVia via;
    ImportOrigin origin = ImportOrigin::none;
    // Only share reception sets it; this build receives no shares.
    std::optional<ShareFrom> shareFrom;

    friend bool operator==(const ImportAttribution&, const ImportAttribution&) = default;
};

class ImportAttributionNotifier {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::seconds maxAge{120};

    explicit ImportAttributionNotifier(Clock clock = [] { return std::chrono::steady_clock::now(); })
        : _clock(std::move(clock)) {}

    const std::optional<ImportAttribution>& pending() const { return _pending; }

    void begin(ImportAttribution attribution) {
        _pending = attribution;
        _since = _clock();
    }

    // The pending attribution when it began at most two minutes ago; in every
    // case nothing is pending afterwards.
    std::optional<ImportAttribution> take() {
        auto attribution = std::exchange(_pending, std::nullopt);
        auto since = std::exchange(_since, std::nullopt);
        if (!attribution || !since) return std::nullopt;
        if (_clock() - *since > maxAge) return std::nullopt;
        return attribution;
    }

private:
    Clock _clock;
    std::optional<ImportAttribution> _pending;
    std::optional<std::chrono::steady_clock::time_point> _since;
};

// What the import roads tell usage analytics: where the next new song comes
// from, how many songs a run added, what failed. Empty members report nothing.
struct ImportReports {
    std::function<void(ImportAttribution)> beginAttribution;
    std::function<void(std::int64_t count, ImportVia via, ImportOrigin origin)> songsImported;
    std::function<void(ImportVia via, ImportError error)> importFailed;

    void begin(ImportAttribution attribution) const {
        if (beginAttribution) beginAttribution(attribution);
    }
    void imported(std::int64_t count, ImportVia via, ImportOrigin origin) const {
        if (songsImported) songsImported(count, via, origin);
    }
    void failed(ImportVia via, ImportError error) const {
        if (importFailed) importFailed(via, error);
    }
};

}  // namespace bramet
