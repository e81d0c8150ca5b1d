#pragma once

// The status words of library sync: which state the library-online card is
// in and why, how long ago the library last synced, when another device was
// last heard of and what a running sync is doing. Every routine takes "now"
// (the sync clock's value), so a state and a time always give the same
// text. Calendar days follow the process time zone. Pure; any thread.

#include <optional>
#include <string>

#include "core/domain/date_time.hpp"
#include "features/sync/presentation/sync_ui_state.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

enum class LibraryCardKind { off, online, problem };

enum class LibraryProblem {
    permission,    // the Drive permission was withdrawn
    formatTooNew,  // another device writes a newer state format
    offline,       // the cloud has not been reached for more than a day
};

struct LibraryCardStatus {
    LibraryCardKind kind = LibraryCardKind::off;
    // Only for the problem kind.
    std::optional<LibraryProblem> problem = std::nullopt;

    static const LibraryCardStatus off;
    static const LibraryCardStatus online;
    static const LibraryCardStatus permission;
    static const LibraryCardStatus formatTooNew;
    static const LibraryCardStatus offline;

    friend bool operator==(const LibraryCardStatus&, const LibraryCardStatus&) = default;
};

LibraryCardStatus libraryCardStatusOf(const SyncUiState& state, const DateTime& now);

// "Synced", or "Synced · 5 min ago".
std::string libraryOnlineTitle(const AppLocalizations& l10n, const SyncUiState& state, const DateTime& now);
// "just now", "5 min ago", "1 hour ago", "yesterday", "3 days ago" (whole
// 24-hour days, not calendar days).
std::string formatSyncAgo(const AppLocalizations& l10n, const DateTime& at, const DateTime& now);
// "12 min ago", "today at 09:05", "yesterday at 22:00", "3 days ago at 08:00", "05/03 at 08:00".
std::string formatDeviceContact(const AppLocalizations& l10n, const DateTime& contact, const DateTime& now);
// None for no activity: callers show their own fallback.
std::optional<std::string> syncActivityLabel(const AppLocalizations& l10n, const std::optional<SyncActivity>& activity);

}  // namespace bramet
