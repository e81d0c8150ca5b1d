#pragma once

// Whether a result list holds the very song that was searched for: the test
// behind the "no exact match" banner. Pure; any thread.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "features/ug_import/domain/models/ug_import_records.hpp"

namespace bramet {

// Lower case, apostrophes dropped, Latin accents folded, split on anything
// but a-z and 0-9.
std::set<std::string> exactMatchWords(std::string_view text);

// True when some group's title words all belong to the query and either the
// query holds every title word or one of the artist's words (articles and
// joining words left out). A query without words matches anything.
bool hasExactMatch(std::string_view query, const std::vector<UGGroupedResult>& groups);

}  // namespace bramet
