#pragma once

// The upgrade ladder of the library file, run by AppDatabase's upgrade step:
// every step above `from`, up to AppDatabase::kSchemaVersion. Its data steps
// read the song model (search text, keys, tabs, song sites), which the
// database layer does not know, so the ladder is built with the app's
// database code (app/data/database/migrations.cpp) and linked in here.
//
// Worker thread only: everything runs on the session of the opening.

#include <functional>

#include "core/data/database/database_session.hpp"
#include "core/domain/date_time.hpp"

namespace bramet {

class AppDatabase;

void upgradeLibrarySchema(const AppDatabase& database, DatabaseSession& session, std::function<DateTime()> clock,
                          int from);

}  // namespace bramet
