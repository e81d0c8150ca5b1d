/*
 * Ties the library filters to the restoration store for as long as the routine lives. The
 * constructor first listens for changes, then reads what was kept and schedules putting it back;
 * the destructor ends both.
 */
#include "features/library/presentation/library_filters_restorer.hpp"

#include <glibmm/main.h>

#include "core/presentation/restoration_store.hpp"
#include "features/library/presentation/library_filters_notifier.hpp"

namespace bramet {
namespace {

constexpr const char* kRestorationId = "filters";

class LibraryFiltersRestorer final : public RootRoutine {
public:
    LibraryFiltersRestorer(RestorationStore& store, LibraryFiltersNotifier& filters) : _store(store), _filters(filters) {
        _changes = filters.state().signalChanged().connect([this](const LibraryFilters& value) {
            // Inactive filters write nullopt instead of an empty set's JSON, so a later start
            // finds nothing to restore.
            _store.write(kRestorationId, value.isActive() ? std::optional<std::string>(value.toJson()) : std::nullopt);
        });
        if (auto kept = _store.read(kRestorationId)) {
            // The text is copied into the callback because `kept` ends with this block. Returning
            // false makes the idle callback run once.
            _restore = Glib::signal_idle().connect([this, text = *kept] {
                _filters.set(LibraryFilters::fromJson(text));
                return false;
            });
        }
    }
    ~LibraryFiltersRestorer() override {
        // Both callbacks capture `this`, so they must be cut before the object goes.
        _changes.disconnect();
        _restore.disconnect();  // not mounted any more: nothing is put back
    }

private:
    RestorationStore& _store;
    LibraryFiltersNotifier& _filters;
    sigc::connection _changes;
    sigc::connection _restore;
};

}  // namespace

std::unique_ptr<RootRoutine> makeLibraryFiltersRestorer(ProviderScope& scope) {
    return std::make_unique<LibraryFiltersRestorer>(scope.get(restorationStoreProvider), scope.get(libraryFiltersProvider));
}

}  // namespace bramet
