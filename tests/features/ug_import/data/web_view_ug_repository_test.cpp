/*
 * Checks how searches and song pages are read from the JSON that a browser view extracts from
 * Ultimate Guitar pages. A scripted loader takes the browser's place: it maps exact addresses to
 * page data, logs what was asked and fails for anything else. A search first loads the title
 * results, and if these name a band equal to the query, the band's own page is loaded and used
 * instead. Tasks are finished by pumping the main loop, then read as a value or as an error text.
 */
#include "features/ug_import/data/repositories/web_view_ug_repository.hpp"

#include <gtest/gtest.h>

#include <map>

#include <nlohmann/json.hpp>

#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "support/main_loop_pump.hpp"

namespace bramet {
namespace {

using nlohmann::json;

// Answers each address with its scripted page data, or fails.
class ScriptedLoader final : public UGWebViewService {
public:
    std::map<std::string, std::string> pages;
    std::vector<std::string> asked;

    // This is a coroutine, so the exception is delivered through the task and not thrown at the
    // caller. The address is logged first, so failed loads are counted too.
    Task<std::string> loadAndExtract(std::string url) override {
        asked.push_back(url);
        const auto it = pages.find(url);
        if (it == pages.end()) throw UgImportException(UgImportFailure::siteUnavailable, 503);
        co_return it->second;
    }
    void cancel() override {}
};

// Wraps the data under store, page and data, the path on which the repository looks for it.
std::string ugStorePage(json data) { return json{{"store", {{"page", {{"data", std::move(data)}}}}}}.dump(); }

// Each inner pair starts with a string, so the JSON library builds an object and not an array of
// arrays.
json hit(int id, const char* song) {
    return {{"id", id}, {"type", "Chords"}, {"song_name", song}, {"artist_name", "Queen"}, {"tab_url", "u"}};
}

// The wait is bounded, so a task that never ends is recorded as a failure and doesn't hang the
// run.
template <typename T>
T valueOf(Task<T> task) {
    EXPECT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return task.done(); }, 10));
    return task.result();
}

// Gives an empty text when nothing was thrown, which then fails the comparison with the expected
// message.
std::string errorOf(auto task) {
    EXPECT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return task.done(); }, 10));
    try {
        task.result();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// The address the repository must build for "Queen", page 1 and Chords. The loader compares whole
// strings, so another parameter order would count as a missing page.
constexpr const char* kSearch =
    "https://www.ultimate-guitar.com/search.php?page=1&search_type=title&value=Queen&type=300";

TEST(WebViewUGRepositoryTest, ABandNameGivesTheBandsPage) {
    auto loader = std::make_shared<ScriptedLoader>();
    // The band is "queen" and the query "Queen", so the match ignores case. The title hit must
    // then disappear from the results.
    loader->pages[kSearch] = ugStorePage({{"results", {hit(1, "Title hit")}},
                                   {"filters", {{"bands", {{{"name", "queen"}, {"url", "/artist/queen_1"}}}}}}});
    // Id 5 stands in both lists. The first one is kept and "dup" is dropped, which leaves ids 5
    // and 6 in that order.
    loader->pages["https://www.ultimate-guitar.com/artist/queen_1?filter=chords"] =
        ugStorePage({{"top_tabs", {hit(5, "Bohemian Rhapsody")}}, {"other_tabs", {hit(5, "dup"), hit(6, "Innuendo")}}});
    WebViewUGRepository repository(loader);
    const auto results = valueOf(repository.search("Queen", 1, std::string("Chords")));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].title, "Bohemian Rhapsody");
    EXPECT_EQ(results[1].title, "Innuendo");
}

TEST(WebViewUGRepositoryTest, AFailingArtistPageFallsBackToTheTitleSearch) {
    auto loader = std::make_shared<ScriptedLoader>();
    // The artist page is not scripted, so loading it fails with a 503 that must not fail the
    // search.
    loader->pages[kSearch] = ugStorePage({{"results", {hit(1, "Title hit")}},
                                   {"filters", {{"bands", {{{"name", "Queen"}, {"url", "/artist/gone"}}}}}}});
    WebViewUGRepository repository(loader);
    const auto results = valueOf(repository.search("Queen", 1, std::string("Chords")));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].title, "Title hit");
    // One load for the search and one for the artist page: the fallback uses the results already
    // read and doesn't ask again.
    EXPECT_EQ(loader->asked.size(), 2u);
}

TEST(WebViewUGRepositoryTest, SongPagesAreFetchedFromTheTabsHost) {
    auto loader = std::make_shared<ScriptedLoader>();
    loader->pages["https://tabs.ultimate-guitar.com/tab/queen/x-1"] =
        ugStorePage({{"tab", {{"type", "Chords"}, {"song_name", "X"}}}, {"tab_view", {{"wiki_tab", {{"content", "[ch]G[/ch]"}}}}}});
    // Blanks alone count as no data, the same as an empty text.
    loader->pages["https://tabs.ultimate-guitar.com/tab/queen/empty"] = "  ";
    WebViewUGRepository repository(loader);
    // Asked with the www host but scripted only under tabs, so a result proves that the host was
    // rewritten before loading.
    const auto song = valueOf(repository.fetchTab("https://www.ultimate-guitar.com/tab/queen/x-1"));
    EXPECT_EQ(song.pageUrl, "https://tabs.ultimate-guitar.com/tab/queen/x-1");
    EXPECT_EQ(song.songName, "X");
    // The mobile host is rewritten as well. The page loads but holds nothing, which is reported as
    // changed structure and not as an unavailable site.
    EXPECT_EQ(errorOf(repository.fetchTab("https://m.ultimate-guitar.com/tab/queen/empty")),
              "UgImportException(structureChanged): dati tab non trovati (.js-store vuoto)");
    // A failure of the loader itself reaches the caller unchanged, status included.
    EXPECT_EQ(errorOf(repository.fetchTab("https://tabs.ultimate-guitar.com/tab/queen/missing")),
              "UgImportException(siteUnavailable:503)");
}

}  // namespace
}  // namespace bramet
