#include "features/library/presentation/home/home_collection_slots.hpp"

#include "features/collections/presentation/collection_pill.hpp"
#include "features/library/presentation/home/home_selection_app_bar.hpp"
#include "features/library/presentation/home/homepage.hpp"

namespace bramet {

void placeCollectionPieces(ProviderScope& scope, Homepage& home) {
    home.setCollectionPill(*Gtk::make_managed<CollectionPill>(scope));
    // Built with the first selection; the app bar owns the bar and the update with it.
    HomeAppBar& appBar = home.appBar();
    appBar.placeSelectionBarLater([&scope, &appBar] {
        auto* bar = Gtk::make_managed<HomeSelectionAppBar>(scope, HomeSelectionAppBar::Inputs{});
        appBar.setSelectionBar(*bar, [bar](const HomeSelectionBarInputs& in) {
            bar->update({.selection = in.selection, .onClear = in.clear, .onSelectAll = in.selectAll,
                         .allSelected = in.allSelected});
        });
    });
}

}  // namespace bramet
