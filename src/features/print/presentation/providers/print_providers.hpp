#pragma once

// App-wide holders of printing: the stored print options (read and written in
// call order on one worker, never on the main loop) and the print fonts
// (loaded once on a worker, then kept for the run). Main thread only.

#include <memory>

#include "core/data/preferences/preferences_store.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/utils/serial_worker.hpp"
#include "core/utils/task.hpp"
#include "features/print/data/services/print_fonts.hpp"
#include "features/print/domain/models/print_options.hpp"

namespace bramet {

class PrintOptionsKeeper {
public:
    PrintOptionsKeeper(std::shared_ptr<PreferencesStore> store, std::shared_ptr<SerialWorker> worker);
    // After every save asked for before it; fails when the store cannot be read.
    Task<PrintOptions> load();
    // Queued; a failed write is logged (the options stay in force on screen).
    void save(const PrintOptions& options);

private:
    std::shared_ptr<PreferencesStore> _store;
    std::shared_ptr<SerialWorker> _worker;
};

class PrintFontsSource {
public:
    virtual ~PrintFontsSource() = default;
    // The loaded fonts; fails when a face is missing (a later call tries again).
    virtual Task<std::shared_ptr<const PrintFonts>> get();

private:
    // Shared with a load on its way, which may end after this source is gone
    // (a screen's scope closed meanwhile): the load then fills only the cache.
    std::shared_ptr<std::shared_ptr<const PrintFonts>> _fonts =
        std::make_shared<std::shared_ptr<const PrintFonts>>();
};

extern const Provider<PrintOptionsKeeper> printOptionsStoreProvider;
extern const Provider<PrintFontsSource> printFontsProvider;

}  // namespace bramet
