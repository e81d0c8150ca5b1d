#pragma once

// Comparison of a produced text with a checked-in golden file. Running the
// tests with BRAMET_UPDATE_GOLDEN set rewrites the file from the produced
// text first, so an intended change is one run plus a review of the diff.

#include <filesystem>
#include <string>

namespace bramet::test {

void expectMatchesGolden(const std::string& actual, const std::filesystem::path& goldenPath);

}  // namespace bramet::test
