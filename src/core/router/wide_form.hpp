#pragma once

// The narrow and the wide form of the routes. The wide form (a window of at
// least 840 x 600 logical pixels) has locations of its own under
// "/wide/library" and "/wide/setlists"; while it is in force every narrow
// location with a wide counterpart is redirected to it, and back. Pure
// rules, plus the router's two hooks and the move between the forms.
// Main thread only (the hooks); the rules are plain functions.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/providers/observable.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/router/router.hpp"

namespace bramet {

bool isWideSize(double width, double height);

// The location text of the other form (query kept), or none.
std::optional<std::string> wideLayoutRedirect(std::string_view location, bool wide);

bool isPaneSong(std::string_view path);
bool isSetlistsLocation(std::string_view path);
std::optional<std::string> wideLiveSetlistUuid(std::string_view path);
bool isWideLibraryEmpty(std::string_view path);
bool isWideSetlistsEmpty(std::string_view path);
// A full-screen page shown above the wide panes (search, settings, the
// editor, statistics, ...).
bool isFullScreenAbovePanes(std::string_view path);

// The redirect hook: maps the location to the form in force, carrying the
// navigation's extra to the mapped path.
std::optional<std::string> wideFormRedirect(Router& router, const RouteState& state, bool wide);
// The on-enter hook: in the wide form the library pane holds at most one song,
// and a song opened from a full-screen page closes it.
OnEnterResult replaceSongInPane(const RouteState& next, Router& router, bool wide);
// Moves what the router shows to the other form after a crossing.
void moveToForm(Router& router, bool wide);

// True while the wide form is in force. Only the layout watcher writes it.
using WideLayoutFlag = Observable<bool>;
inline const Provider<WideLayoutFlag> wideLayoutProvider{
    "wideLayout", [](ProviderScope&) { return std::make_shared<WideLayoutFlag>(false); }};

}  // namespace bramet
