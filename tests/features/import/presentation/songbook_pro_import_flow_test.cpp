/*
 * Runs the SongBook Pro pick flow from chosen file to final callback, with a scripted importer in
 * place of real backup parsing. One table drives it through a typed error, an untyped error, an
 * empty bundle and a bundle with one song. The importer and service are shared by all rounds,
 * while the UI, chooser and recorders are fresh for each. Every round waits for the result
 * callback before checking status, messages, failure reports and the picked file.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/data/database_test_support.hpp"
#include "features/import/presentation/widgets/songbook_pro_import_flow.hpp"
#include "features/import/application/songbook_pro_import_service.hpp"
#include "../application/import_test_support.hpp"

namespace bramet {
namespace {

// Answers every read with the bundle or the error it is given.
class FakeImporter : public SongbookProImporter {
public:
    std::function<SongbookProImportBundle()> answer;
    SongbookProImportBundle read(const std::filesystem::path&) const override { return answer(); }
};

TEST(SongbookProImportFlowTest, ReadingTellsEachOutcomeInTheUsersLanguage) {
    auto importer = std::make_shared<FakeImporter>();
    // Jobs run on a detached thread, so the outcome arrives asynchronously and the test has to
    // wait for it.
    SongbookProImportService service({.importer = importer,
                                      .post = [](std::function<void()> job) { std::thread(std::move(job)).detach(); }});
    SongbookProImportBundle someSong;
    someSong.manifest.scores.push_back({.uuid = "u", .title = "A"});
    // An empty message means the UI must stay silent; an empty fileName means the flow must hand
    // back no pick.
    struct Case {
        const char* name;
        std::function<SongbookProImportBundle()> answer;
        std::string language;
        std::optional<std::string> message;
        bool failureCounted;
        std::optional<std::string> fileName;
    };
    const Case cases[] = {
        {"a typed error", [] () -> SongbookProImportBundle {
             throw SongbookProImportException(SongbookProImportErrorType::corruptedData);
         }, "es", "La comprobación de integridad de la copia ha fallado.", true, {}},
        {"any other error", [] () -> SongbookProImportBundle { throw std::runtime_error("boom"); }, "it",
         "Non è stato possibile completare l'importazione da SongBook Pro.", false, {}},
        {"nothing to import", [] { return SongbookProImportBundle{}; }, "en",
         "The backup contains no importable songs or setlists.", false, {}},
        {"a backup with a song", [&] { return someSong; }, "en", {}, false, "my.backup"},
    };
    for (const auto& c : cases) {
        // The service holds this same importer, so swapping the answer is enough to change the
        // next read. The previous round has already delivered its result by then.
        importer->answer = c.answer;
        auto ui = std::make_shared<test::RecordingUi>();
        ui->language = c.language;
        test::ScriptedChooser chooser;
        chooser.files.push_back({{"my.backup.sbpbackup", std::string("/x/my.backup.sbpbackup")}});
        int failures = 0;
        SongbookProImportFlow::Dependencies deps{&chooser, &service, {}};
        deps.reports.importFailed = [&](ImportVia via, ImportError error) {
            EXPECT_EQ(via, ImportVia::songbookpro);
            EXPECT_EQ(error, ImportError::parse);
            ++failures;
        };
        std::vector<std::optional<std::string>> statuses;
        // The outer optional tells whether the callback ran, the inner one whether it brought a
        // pick; a failed import ends as a set outer with an empty inner.
        std::optional<std::optional<PickedSongbookPro>> result;
        SongbookProImportFlow::pick(
            ui, [&](std::optional<std::string> s) { statuses.push_back(s); }, deps,
            [&](std::optional<PickedSongbookPro> picked) { result = std::move(picked); });
        ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return result.has_value(); })) << c.name;
        EXPECT_EQ(chooser.askedExtensions.back(), (std::vector<std::string>{"sbpbackup"})) << c.name;
        // Must be an ASSERT, since both entries are indexed below: first a text, then an empty
        // value that clears it.
        ASSERT_EQ(statuses.size(), 2u) << c.name;
        EXPECT_TRUE(statuses[0].has_value()) << c.name;
        EXPECT_FALSE(statuses[1].has_value()) << "the status goes when done: " << c.name;
        if (c.message) {
            ASSERT_EQ(ui->messages.size(), 1u) << c.name;
            EXPECT_EQ(ui->messages[0].text, *c.message) << c.name;
            EXPECT_EQ(ui->messages[0].duration, std::chrono::milliseconds(4000)) << c.name;
        } else {
            EXPECT_TRUE(ui->messages.empty()) << c.name;
        }
        // Only the typed error is reported; the runtime_error and the empty bundle show a message
        // but leave the count at 0.
        EXPECT_EQ(failures, c.failureCounted ? 1 : 0) << c.name;
        EXPECT_EQ(result->has_value(), c.fileName.has_value()) << c.name;
        // Just the last extension is dropped: "my.backup.sbpbackup" becomes "my.backup", keeping
        // the inner dot.
        if (*result && c.fileName) EXPECT_EQ((*result)->fileName, *c.fileName) << c.name;
    }
}

}  // namespace
}  // namespace bramet
