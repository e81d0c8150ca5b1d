// Classic Country's results on the real app, searched by typing: while its
// song index has never been checked whole against the site, the list says
// that the index is still being completed (in the user's language); once a
// complete check is on record it says nothing. The site is a loopback
// stand-in whose sitemap never answers. Pictures go to
// <build>/screenshots/web_import_country_*.png.

#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include <fstream>

#include "core/data/network/soup_http_client.hpp"
#include "core/data/database/date_time_codec.hpp"
#include "core/domain/date_time.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/ug_import/data/repositories/classic_country_repository.hpp"
#include "features/ug_import/data/services/classic_country_index_store.hpp"
#include "features/ug_import/presentation/providers/ug_import_providers.hpp"
#include "support/fake_http_server.hpp"
#include "web_import_pressed_root_test.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;

// The fixture puts a real index store and repository for Classic Country into the app, with the
// shipped song list as asset and a loopback server as the site. The checkedWhole flag decides
// whether a record of a complete check lies in the data folder, and so whether the store starts a
// refresh. It has to be set before SetUp, because addOverrides writes that record before it builds
// the store. The tests then type a search and compare the notice over the results with the store's
// own refreshing state.
class WebImportCountryIndexRootTest : public test::WebImportPressedRootTest {
protected:
    std::string shotPrefix() const override { return "web_import_country"; }

    // The chosen site and the sitemap's silence are both set before the base SetUp, so the app
    // cannot start on another site or get a different answer first.
    void SetUp() override {
        preferences->setString("web_import_site", "classic_country");
        country.script("/V5nxhVw7.xml", {test::FakeReply::never()});
        WebImportPressedRootTest::SetUp();
    }
    void addOverrides(ProviderScope::Overrides& overrides) override {
        const auto folder = dir.path() / "cc";
        std::filesystem::create_directories(folder);
        if (checkedWhole) {
            // A complete check of yesterday: no refresh is due.
            std::ofstream(folder / "classic_country_additions.txt")
                << "# checked: " << dateTimeToSql(DateTime::utc(DateTime::nowUtc().instant() - std::chrono::hours(24))) << "\n";
        }
        // The bundle holds a copy of the shipped list, so the search runs on real songs. An
        // unreadable file would give an empty list, and searchRiver would then find no row.
        auto assets = std::make_shared<MemoryAssetBundle>();
        assets->put("assets/sites/classic_country.txt",
                    test::readFile(test::sourceDir() / "assets/sites/classic_country.txt").value_or(""));
        auto client = std::make_shared<SoupHttpClient>();
        const SongSiteEndpoints endpoints({{"classic_country", country.baseUrl()}});
        ClassicCountryIndexStore::Options options;
        options.client = client;
        options.assets = assets;
        // The folder is captured by value, because the store keeps this function after
        // addOverrides has returned.
        options.dataFolder = [folder] { return folder; };
        options.endpoints = endpoints;
        // Far longer than a test runs, so the unanswered sitemap request does not time out and the
        // refresh is still under way when refreshing() is asked.
        options.pageOptions.timeout = std::chrono::hours(1);
        // The fixture keeps the same store that the repository gets, so a test can ask it directly
        // what it is doing.
        index = std::make_shared<ClassicCountryIndexStore>(std::move(options));
        auto registry = std::make_shared<SongSiteRegistry>();
        registry->add(std::make_shared<ClassicCountryRepository>(index, client, endpoints));
        overrides.push_back(songSiteRegistryProvider.overrideWithValue(registry));
    }
    void searchRiver() {
        test::focusWindowOf(searchEntry());
        ASSERT_TRUE(test::clickAt(searchEntry()));
        test::typeText("river");
        test::flushInput();
        // The fixture's timers are moved on by hand, so the typed search falls due without half a
        // second of real waiting.
        timers->advance(500ms);
        ASSERT_TRUE(waitFor([&] { return showing("ug_results_list") && showing("ug_result_row"); }, 50ms))
            << "the shipped index has three songs of rivers";
        settle();
    }

    // False leaves the data folder without a record of a check, the state of an index that was
    // never completed.
    bool checkedWhole = false;
    test::FakeHttpServer country;
    std::shared_ptr<ClassicCountryIndexStore> index;
};

TEST_F(WebImportCountryIndexRootTest, AnIndexNeverCheckedWholeSaysItIsBeingCompleted) {
    openWebImport();
    searchRiver();
    EXPECT_TRUE(index->refreshing()) << "the sitemap never answers";
    ASSERT_TRUE(showing("ug_index_completing"));
    EXPECT_EQ(text("ug_index_completing"),
              "The song index of Classic Country is still being completed: more songs appear over the coming days.");
    shoot("completing_en_light");
    struct Case {
        const char* locale;
        AppThemeMode mode;
        const char* text;
    };
    const Case cases[] = {
        {"es", AppThemeMode::dark,
         "El índice de canciones de Classic Country aún se está completando: aparecerán más canciones en los "
         "próximos días."},
        {"it", AppThemeMode::light,
         "L'indice dei brani di Classic Country è ancora in completamento: altri brani compariranno nei prossimi "
         "giorni."},
    };
    // The results stay open while language and theme change, so the notice must be put into the
    // new language where it stands, without a new search.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        look(c.mode, c.locale, 420);
        ASSERT_TRUE(waitFor([&] { return showing("ug_index_completing"); }));
        EXPECT_EQ(text("ug_index_completing"), c.text);
        shoot(std::string("completing_") + c.locale);
    }
}

class WebImportCountryCheckedRootTest : public WebImportCountryIndexRootTest {
protected:
    void SetUp() override {
        // Set before the parent's SetUp, since addOverrides reads the flag; set afterwards, the
        // store would already have been built without the record.
        checkedWhole = true;
        WebImportCountryIndexRootTest::SetUp();
    }
};

TEST_F(WebImportCountryCheckedRootTest, AnIndexCheckedWholeSaysNothing) {
    openWebImport();
    searchRiver();
    EXPECT_FALSE(index->refreshing());
    // The absence means something because searchRiver has already waited for a result row: the
    // list is on screen, and the notice is not.
    EXPECT_FALSE(showing("ug_index_completing"));
    EXPECT_EQ(country.countFor("/V5nxhVw7.xml"), 0) << "no refresh is due a day after a complete check";
    shoot("checked_en_light");
}

}  // namespace
}  // namespace bramet
