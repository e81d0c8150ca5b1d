#pragma once

// Sheets built over the caller's scope. A sheet opened from a screen reads
// the same holders as that screen, even when the screen sits in a scope of
// its own (the example song's), and closing the sheet never disposes them:
// the sheet only borrows the caller's scope.
//
//   showBrametBottomSheet<int>(scope, [](ProviderScope& s, SheetRef<int> sheet) -> Gtk::Widget& { ... });
//
// Main thread only.

#include <functional>
#include <optional>

#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/provider_scope.hpp"

namespace bramet {

template <typename T>
using ScopedSheetBuilder = std::function<Gtk::Widget&(ProviderScope&, SheetRef<T>)>;

// The builder the sheet host runs: `build` over the caller's scope. The
// content is built at once, while the caller is alive; what it keeps of the
// holders it shares with the caller.
template <typename T>
std::function<Gtk::Widget&(SheetRef<T>)> keepProviderScope(ProviderScope& caller, ScopedSheetBuilder<T> build) {
    return [&caller, build = std::move(build)](SheetRef<T> sheet) -> Gtk::Widget& {
        return build(caller, std::move(sheet));
    };
}

// Opens a sheet on `root`'s sheet host (the window's), built over `caller`.
template <typename T>
Pending<std::optional<T>> showBrametBottomSheet(ProviderScope& root, ProviderScope& caller,
                                                ScopedSheetBuilder<T> build, SheetOptions options = {}) {
    return showBrametBottomSheet<T>(root.get(sheetHostProvider), keepProviderScope<T>(caller, std::move(build)),
                                    options);
}

// The common case: the caller's scope is the root's.
template <typename T>
Pending<std::optional<T>> showBrametBottomSheet(ProviderScope& scope, ScopedSheetBuilder<T> build,
                                                SheetOptions options = {}) {
    return showBrametBottomSheet<T>(scope, scope, std::move(build), options);
}

}  // namespace bramet
