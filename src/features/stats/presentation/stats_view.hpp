#pragma once

// The statistics screen ("Your playing") on "/stats" and in the wide form's
// library pane: a spinner while the count loads, an empty page without any
// stored session, else this month against the last, the play heatmap, the
// songs played the most (30 days or all time), the devices and the hours.
// It only reads: a failing query hides its section. Main thread only.

#include <gtkmm/box.h>
#include <gtkmm/widget.h>

#include <chrono>
#include <memory>
#include <string>

#include "core/providers/provider_scope.hpp"
#include "core/router/route_state.hpp"
#include "features/stats/domain/stats_summary.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

// "1 session" / "3 sessions" by the language's plural rules.
std::string sessionCountText(const AppLocalizations& l10n, std::int64_t sessions);
// The line under this month's total.
std::string monthComparisonText(const AppLocalizations& l10n, const MonthComparison& comparison);

Gtk::Widget* buildStatsRoutePage(const RouteState& state, ProviderScope& scope);

}  // namespace bramet
