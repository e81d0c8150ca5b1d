#pragma once

// What an Ultimate Guitar page that published no data says about why: an
// outage page or a bot check, read from its title and first words, and the
// state of its main document while the loader waited. Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

#include "features/ug_import/domain/models/ug_import_failure.hpp"

namespace bramet {

// Outage phrases win over bot-check phrases.
std::optional<UgImportFailure> failureFromPageSignature(std::string_view title, std::string_view text);

// Whether a page title names a song page ("… Chords by …"): such a page is
// never taken for a bot check, whatever words it holds.
bool titleNamesSongPage(std::string_view title);

struct MainFrameOutcome {
    std::optional<int> httpStatus;
    bool loadFailed = false;
    std::optional<UgImportFailure> failure;
    std::optional<std::string> pageText;
    std::optional<int> first404Round;

    UgImportException toException() const;
};

}  // namespace bramet
