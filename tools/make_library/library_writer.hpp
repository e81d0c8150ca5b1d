#pragma once

// Writes a generated library into a data folder's database the way the app
// stores it: through the repositories, the PDFs into "pdfs/", setlists with
// their sets and breaks, then the folders and the soft deletions. Runs the
// default main context while the repositories answer. Not part of the app.

#include <filesystem>
#include <ostream>

#include "core/data/database/app_database.hpp"
#include "library_generator.hpp"

namespace bramet::tools {

// Gives the number of writes that failed (the first is named on `errors`).
// `now` stamps the setlists, folders and deletions.
int writeLibrary(AppDatabase& database, GeneratedLibrary& library, const std::filesystem::path& folder,
                 const DateTime& now, std::ostream& errors);

}  // namespace bramet::tools
