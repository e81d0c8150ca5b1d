// Ink whose save failed stays on the song, unsaved, whatever the store sends
// in the meantime, and the next Done or leaving the song saves it: a PDF
// song on the real root in a shown window, over a store whose first save
// fails, drawn and pressed through the X server.

#include <gtest/gtest.h>
#include <glibmm/main.h>

#include <stdexcept>

#include "core/providers/app_providers.hpp"
#include "features/annotations/data/sqlite_annotation_repository.hpp"
#include "features/viewer/presentation/annotations/annotation_controller.hpp"
#include "features/viewer/presentation/annotations/pdf_song_screen.hpp"

namespace bramet::test {
namespace {

// The real store, except that its first save fails (a full disk, say).
struct FirstInkSaveFails : AnnotationRepository {
    explicit FirstInkSaveFails(AppDatabase& database) : real(database) {}
    StreamSubscription watch(std::string scoreUuid, StreamListener<StrokeList> listener) override {
        return real.watch(std::move(scoreUuid), std::move(listener));
    }
    void save(std::string scoreUuid, StrokeList strokes, RepositoryDone<std::monostate> done) override {
        if (saves++ > 0) {
            real.save(std::move(scoreUuid), std::move(strokes), std::move(done));
            return;
        }
        Glib::signal_idle().connect_once([done] {
            done(Outcome<std::monostate>(std::make_exception_ptr(std::runtime_error("disk I/O error"))));
        });
    }
    SqliteAnnotationRepository real;
    int saves = 0;
};

TEST(InkFailedSaveRootTest, InkWhoseSaveFailedIsKeptAndSavedByTheNextDoneOrByLeaving) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    enum class Retry { done, leave };
    const struct {
        const char* name;
        Retry retry;
    } cases[] = {{"next Done", Retry::done}, {"leaving", Retry::leave}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        std::shared_ptr<FirstInkSaveFails> store;
        // Narrow: ← leaves the song (beside the library it widens the pane).
        PdfSongScreen app(360, 640, {annotationRepositoryProvider.overrideWith([&store](ProviderScope& scope) {
                              store = std::make_shared<FirstInkSaveFails>(scope.get(appDatabaseProvider));
                              return std::static_pointer_cast<AnnotationRepository>(store);
                          })});
        ScoreDetailView* view = app.open();
        ASSERT_NE(view, nullptr);
        auto& ink = view->viewer().annotations();
        ASSERT_TRUE(app.tapUntilControlsShown(*view));
        ASSERT_TRUE(clickAt(app.find("annotation_open")));
        app.wait();
        ASSERT_TRUE(ink.drawing());
        app.drawStroke(*view);
        ASSERT_EQ(ink.strokes()->size(), 1u) << "the drag drew no stroke";

        // Done: the save fails, and the person is told.
        ASSERT_TRUE(clickAt(app.find("annotation_done")));
        ASSERT_TRUE(app.pump([&] { return store->saves == 1 && app.showsText("Couldn't save the ink"); }));
        EXPECT_FALSE(ink.drawing());
        EXPECT_TRUE(ink.unsaved());

        // The store speaks again (the song was saved elsewhere): it still holds no ink.
        bool saved = false;
        app.scope->get(scoreRepositoryProvider).saveScore(*view->score(), [&](auto) { saved = true; });
        ASSERT_TRUE(app.pump([&] { return saved; }));
        app.wait();
        EXPECT_EQ(ink.strokes()->size(), 1u) << "the store's older list replaced the unsaved ink";
        EXPECT_TRUE(app.stored("v1").empty());

        if (t.retry == Retry::done) {
            ASSERT_TRUE(app.tapUntilControlsShown(*view));
            ASSERT_TRUE(clickAt(app.find("annotation_open")));
            app.wait();
            ASSERT_TRUE(clickAt(app.find("annotation_done")));
        } else {
            ASSERT_TRUE(app.tapUntilControlsShown(*view));
            ASSERT_TRUE(clickAt(*findNamedWidget<Gtk::Widget>(*view, "pane_aware_back")));
        }
        EXPECT_TRUE(app.pump([&] { return app.stored("v1").size() == 1; })) << "the ink was not saved again";
        EXPECT_EQ(store->saves, 2);
    }
}

}  // namespace
}  // namespace bramet::test
