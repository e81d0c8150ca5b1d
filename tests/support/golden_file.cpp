/*
 * Reads the golden file whole and compares it with the produced text, after rewriting it when the
 * update variable is set, even to an empty value.
 */
#include "support/golden_file.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace bramet::test {

void expectMatchesGolden(const std::string& actual, const std::filesystem::path& goldenPath) {
    if (std::getenv("BRAMET_UPDATE_GOLDEN")) {
        // The temporary stream closes at the end of this statement, so the read below sees the
        // full text.
        std::ofstream(goldenPath) << actual;
    }
    std::ifstream in(goldenPath);
    ASSERT_TRUE(in.good()) << goldenPath;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(actual, expected.str());
}

}  // namespace bramet::test
