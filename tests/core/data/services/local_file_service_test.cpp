/*
 * Checks how files chosen by the user are filtered, copied into the app's data folder and read as
 * text. A scripted chooser stands in for the dialog and answers inside the call, while Folders
 * supplies real source files in a temporary folder. Picks that lead to a copy finish on a worker,
 * so those tests pump the main loop until the callback has run. The scripted answers must be
 * queued before the pick that takes them, and the variables that callbacks write to must outlive
 * the pumping.
 */
#include "core/data/services/local_file_service.hpp"
#include "core/data/services/folder_reader.hpp"

#include <unistd.h>

#include <deque>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "core/data/services/extension_file_picker.hpp"
#include "core/logging/app_logger.hpp"
#include "core/utils/main_thread_io.hpp"
#include "support/log_capture.hpp"
#include "support/main_loop_pump.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

namespace fs = std::filesystem;

// Answers each chooser call with the next scripted answer; records the filters asked for.
class ScriptedSaveChooser final : public FileChooser {
public:
    // Each pickFile call takes one entry from the front, so a test must queue at least as many
    // answers as it makes picks; front() on an empty deque is undefined.
    std::deque<std::optional<ChosenFile>> files;
    std::deque<std::vector<ChosenFile>> lists;
    std::vector<std::vector<std::string>> filters;

    void pickFile(const std::vector<std::string>& extensions,
                  std::function<void(std::optional<ChosenFile>)> done) override {
        filters.push_back(extensions);
        // The answer is copied and removed before done runs, so a callback that opened the chooser
        // again would get the next entry. done runs before pickFile returns, which lets tests
        // check some results without pumping the loop.
        auto answer = files.front();
        files.pop_front();
        done(answer);
    }
    void pickFiles(const std::vector<std::string>& extensions,
                   std::function<void(std::vector<ChosenFile>)> done) override {
        filters.push_back(extensions);
        auto answer = lists.front();
        lists.pop_front();
        done(answer);
    }
    // No test here picks a folder, so this answers as a cancelled dialog would.
    void pickFolder(std::function<void(std::optional<std::string>)> done) override { done(std::nullopt); }
};

// A missing or unreadable file compares as empty text, so the comparisons below fail with a
// readable difference instead of throwing.
std::string contentOf(const fs::path& path) {
    return test::readFile(path).value_or("");
}

// dir must stay declared before data, because members are initialised in order and data is built
// from dir.path(). Nothing here creates the data folder itself.
struct Folders {
    test::TempDir dir;
    fs::path data = dir.path() / "data";
    fs::path file(const std::string& name, std::string_view content) {
        // The name may hold a subfolder: "one/score.pdf" and "two/score.pdf" give two sources with
        // the same file name. Sources live under "picked", apart from the copies under "data".
        auto path = dir.path() / "picked" / name;
        fs::create_directories(path.parent_path());
        // The stream is a temporary, closed and flushed at the end of this statement, so the bytes
        // are on disk before the path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
};

TEST(ExtensionFilePicker, MatchesExtension) {
    struct Case {
        const char* name;
        bool matches;
    };
    // Case is ignored, the last extension decides ("song.pro.txt" is a .txt), and a name without a
    // dot has no extension even if it spells one.
    const Case cases[] = {{"Song.PRO", true}, {"song.pro.txt", false}, {"pro", false}, {"a.chordpro", true}};
    for (const auto& c : cases) {
        EXPECT_EQ(ExtensionFilePicker::matchesExtension(c.name, {"pro", "chordpro"}), c.matches) << c.name;
    }
}

TEST(ExtensionFilePicker, WrongKindShowsTheMessageAndGivesNone) {
    ScriptedSaveChooser chooser;
    std::string language = "en";
    ExtensionFilePicker picker(chooser, [&] { return language; });
    std::vector<std::pair<std::string, std::chrono::milliseconds>> shown;
    auto show = [&](const std::string& text, std::chrono::milliseconds d) { shown.emplace_back(text, d); };

    chooser.files = {ChosenFile{"notes.pdf", "/x/notes.pdf"}, ChosenFile{"b.ZIP", "/x/b.ZIP"}};
    // Starts out holding a value, so finding nullopt below proves that the callback ran and gave
    // none.
    std::optional<ChosenFile> result{ChosenFile{}};
    // "ZIP" is passed in capitals on purpose: both the message and the chooser's filter must show
    // it in lower case.
    picker.pick({"bramet", "ZIP"}, show, [&](std::optional<ChosenFile> f) { result = f; });
    EXPECT_EQ(result, std::nullopt);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "That file is not supported. Choose a .bramet, .zip file.");
    EXPECT_EQ(shown[0].second, std::chrono::milliseconds(4000));
    EXPECT_EQ(chooser.filters[0], (std::vector<std::string>{"bramet", "zip"}));

    picker.pick({"bramet", "zip"}, show, [&](std::optional<ChosenFile> f) { result = f; });
    EXPECT_EQ(result->name, "b.ZIP");

    // The escapes are the UTF-8 bytes of an accented e. The space after them matters, since a hex
    // escape swallows any hex digits that follow it.
    EXPECT_EQ(ExtensionFilePicker::unsupportedFileMessage("it", {"msb"}),
              "Questo file non \xC3\xA8 supportato. Scegli un file .msb.");
    EXPECT_EQ(ExtensionFilePicker::unsupportedFileMessage("es", {"msb"}),
              "Este archivo no es compatible. Elige un archivo .msb.");
}

TEST(ExtensionFilePicker, CancelledMultipleGivesNoneNotAnEmptyList) {
    ScriptedSaveChooser chooser;
    ExtensionFilePicker picker(chooser, [] { return "en"; });
    // The chooser reports a cancel as an empty list, and the picker must turn that into nullopt.
    // The second entry is a real choice of one file.
    chooser.lists = {{}, {ChosenFile{"a.cho", "/a.cho"}}};
    std::optional<std::vector<ChosenFile>> result{std::vector<ChosenFile>{}};
    picker.pickMultiple([&](auto files) { result = files; });
    EXPECT_EQ(result, std::nullopt);
    picker.pickMultiple([&](auto files) { result = files; });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->size(), 1u);
    EXPECT_EQ(chooser.filters[0], ExtensionFilePicker::multipleExtensions());
}

TEST(LocalFileService, PdfCopiesNeverReplaceAnotherFile) {
    Folders f;
    ScriptedSaveChooser chooser;
    LocalFileService service(chooser, [&] { return f.data; });
    auto first = service.savePdfFromPath(f.file("one/score.pdf", "first"));
    EXPECT_EQ(first.fileName, "score.pdf");
    EXPECT_EQ(fs::path(first.path), f.data / "pdfs" / "score.pdf");

    // Same name but different bytes: the number goes before the extension, and the first copy
    // keeps its content.
    auto second = service.savePdfFromPath(f.file("two/score.pdf", "second"));
    EXPECT_EQ(second.fileName, "score (2).pdf");
    EXPECT_EQ(contentOf(first.path), "first");
    EXPECT_EQ(contentOf(second.path), "second");

    auto again = service.savePdfFromPath(f.file("three/score.pdf", "first"));  // same bytes: same copy
    EXPECT_EQ(again, first);

    // A chosen name from outside cannot climb out of the folder.
    chooser.files = {ChosenFile{"../../evil.pdf", f.file("x.pdf", "x").string()}};
    std::optional<PickedFileResult> picked;
    service.pickAndSavePdf([&](auto result, std::exception_ptr error) {
        EXPECT_FALSE(error);
        picked = result;
    });
    // The copy is made on a worker and answered on the main loop.
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return picked.has_value(); }));
    // Only the last part of "../../evil.pdf" is kept, so the copy lands beside the others.
    EXPECT_EQ(fs::path(picked->path), f.data / "pdfs" / "evil.pdf");
}

TEST(LocalFileService, PickWithoutPathOrCancelGivesNoneAndCopyErrorsReachTheCaller) {
    Folders f;
    ScriptedSaveChooser chooser;
    LocalFileService service(chooser, [&] { return f.data; });
    // The three answers are a cancel, a file without a local path, and a path that does not exist.
    // The first two are none without an error; the third must arrive as an exception.
    chooser.files = {std::nullopt, ChosenFile{"a.pdf", std::nullopt}, ChosenFile{"a.pdf", "/no/such/a.pdf"}};
    int nones = 0;
    std::exception_ptr failure;
    for (int i = 0; i < 3; ++i) {
        service.pickAndSavePdf([&](auto result, std::exception_ptr error) {
            if (!result && !error) ++nones;
            if (error) failure = error;
        });
    }
    // Checked before the loop is pumped: the two empty answers come back inside the call, while
    // the failed copy is waited for below.
    EXPECT_EQ(nones, 2);
    EXPECT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return failure != nullptr; }));
    EXPECT_EQ(chooser.filters[0], std::vector<std::string>{"pdf"});
}

TEST(LocalFileService, ReadTextFile) {
    Folders f;
    ScriptedSaveChooser chooser;
    LocalFileService service(chooser, [&] { return f.data; });
    test::LogCapture log;
    EXPECT_EQ(service.readTextFile(f.dir.path() / "missing.cho"), std::nullopt);
    // The lone byte E9 is not valid UTF-8. It is read as Latin-1 and comes back as the two-byte
    // UTF-8 form of the same letter.
    EXPECT_EQ(service.readTextFile(f.file("a.cho", "caf\xE9")), "caf\xC3\xA9");
    fs::create_directories(f.dir.path() / "folder.cho");
    EXPECT_EQ(service.readTextFile(f.dir.path() / "folder.cho"), std::nullopt);
    EXPECT_TRUE(log.lines().empty());  // missing files log nothing
    // Root can read a file whatever its permission bits say, so the locked case would not fail for
    // that user.
    if (::geteuid() != 0) {
        auto locked = f.file("locked.cho", "x");
        fs::permissions(locked, fs::perms::none);
        EXPECT_EQ(service.readTextFile(locked), std::nullopt);
        const auto lines = log.lines();
        // The log was still empty before the locked file, so the single line belongs to it.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("[LocalFileService] readTextFile failed: ", 0), 0u);
    }
}

// Past the folder reader's cap a file is refused with a warning that says
// why; a file of exactly the cap is read.
TEST(LocalFileService, ReadTextFileRefusesFilesOverTheCap) {
    Folders f;
    ScriptedSaveChooser chooser;
    LocalFileService service(chooser, [&] { return f.data; });
    test::LogCapture log;
    // A plain ASCII letter takes one byte, so the length of the text equals the size of the file.
    // A refused read would show as size 0 below.
    const auto atCap = f.file("at-cap.cho", std::string(FolderReader::maxTextBytes, 'a'));
    EXPECT_EQ(service.readTextFile(atCap).value_or("").size(), FolderReader::maxTextBytes);
    const auto over = f.file("over.cho", std::string(FolderReader::maxTextBytes + 1, 'a'));
    EXPECT_EQ(service.readTextFile(over), std::nullopt);
    const auto lines = log.lines();
    // One line for two reads: the file at the cap was read without a warning.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[LocalFileService] readTextFile failed: " + over.string() + " is larger than " +
                            std::to_string(FolderReader::maxTextBytes) + " bytes");
}

TEST(LocalAudioFileService, CopiesGetRandomNamesAndKeepTheChosenName) {
    Folders f;
    ScriptedSaveChooser chooser;
    LocalAudioFileService service(chooser, [&] { return f.data; });
    // Both sources hold the same bytes. Unlike PDFs, where equal content shares one copy, each
    // recording gets a file of its own.
    auto source = f.file("take.MP3", "audio");
    auto bare = f.file("take", "audio");
    chooser.files = {ChosenFile{"take.MP3", source.string()}, ChosenFile{"take.MP3", source.string()},
                     ChosenFile{"take", bare.string()}};
    std::vector<PickedAudioResult> results;
    for (int i = 0; i < 3; ++i) {
        service.pickAndSaveAudio([&](auto result, std::exception_ptr) { results.push_back(*result); });
    }
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return results.size() == 3u; }));
    // The copies run side by side, so their answers may come in any order.
    std::vector<PickedAudioResult> mp3;
    std::optional<PickedAudioResult> bareCopy;
    for (const auto& result : results) {
        if (result.fileName == "take") bareCopy = result;
        else mp3.push_back(result);
    }
    ASSERT_EQ(mp3.size(), 2u);
    ASSERT_TRUE(bareCopy);
    EXPECT_NE(mp3[0].path, mp3[1].path);
    EXPECT_EQ(mp3[0].fileName, "take.MP3");
    EXPECT_EQ(fs::path(mp3[0].path).extension(), ".MP3");
    // 32 hex digits and 4 hyphens make 36 characters; a source without an extension adds nothing,
    // not even a dot.
    EXPECT_EQ(fs::path(bareCopy->path).filename().string().size(), 36u);  // the bare uuid
    EXPECT_EQ(fs::path(bareCopy->path).parent_path(), f.data / "audio");
    EXPECT_EQ(chooser.filters[0], LocalAudioFileService::audioExtensions());
}

// A chosen PDF or recording may be large: the copy leaves the main thread,
// which goes on turning while the copy is made.
TEST(LocalFileService, ChosenFilesAreCopiedOffTheMainThread) {
    Folders f;
    ScriptedSaveChooser chooser;
    LocalFileService pdfs(chooser, [&] { return f.data; });
    LocalAudioFileService audio(chooser, [&] { return f.data; });
    const std::string large(kMainThreadFileBytes * 4, 'p');
    chooser.files = {ChosenFile{"book.pdf", f.file("book.pdf", large).string()},
                     ChosenFile{"take.wav", f.file("take.wav", large).string()}};
    // Static so that the listener can reach it without a capture. It is cleared because it would
    // keep its entries if the test ran again in the same process.
    static std::vector<std::string> blocking;
    blocking.clear();
    markMainThread();
    setBlockingIoListener([](std::string_view what) { blocking.emplace_back(what); });
    std::optional<PickedFileResult> pdf;
    std::optional<PickedAudioResult> recording;
    pdfs.pickAndSavePdf([&](auto result, std::exception_ptr error) {
        EXPECT_FALSE(error);
        pdf = result;
    });
    audio.pickAndSaveAudio([&](auto result, std::exception_ptr error) {
        EXPECT_FALSE(error);
        recording = result;
    });
    // Neither callback may have run yet, since the loop has not turned since the picks.
    EXPECT_FALSE(pdf || recording) << "answered before the loop turned: copied on the main thread";
    EXPECT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return pdf && recording; }));
    // Removed before the assertion that can leave the test early, so that the listener does not
    // stay set for later tests.
    setBlockingIoListener(nullptr);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(blocking.empty()) << blocking.front();
    ASSERT_TRUE(pdf && recording);
    EXPECT_EQ(contentOf(pdf->path), large);
    EXPECT_EQ(contentOf(recording->path), large);
}

}  // namespace
}  // namespace bramet
