/*
 * Checks handOffFile, which asks a save dialog for a target and copies a file there, and
 * copyFileReplacing, which copies one file to another path. A scripted dialog records the proposed
 * name and answers at once, while the copy finishes on the main loop, so tests pump that loop
 * until the task is done. The target folder is listed afterwards to show that neither a cancelled
 * nor a failed hand-off leaves anything in it.
 */
#include "core/data/services/file_hand_off.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/main_loop_pump.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

// A save-as dialog that answers what the test chose.
class ScriptedSaver final : public FileChooser {
public:
    void pickFile(const std::vector<std::string>&, std::function<void(std::optional<ChosenFile>)> done) override {
        done(std::nullopt);
    }
    void pickFiles(const std::vector<std::string>&, std::function<void(std::vector<ChosenFile>)> done) override {
        done({});
    }
    void pickFolder(std::function<void(std::optional<std::string>)> done) override { done(std::nullopt); }
    void saveFile(const std::string& suggestedName, std::function<void(std::optional<std::string>)> done) override {
        proposed.push_back(suggestedName);
        // Answers before saveFile returns. An answer that was never set is empty, which stands for
        // a cancelled dialog.
        done(answer);
    }

    std::optional<std::string> answer;
    std::vector<std::string> proposed;
};

void await(Task<> task) {
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return task.done(); }));
    // Asking for the result rethrows the task's error, so a failed hand-off fails the test.
    task.result();
}

std::vector<std::string> entryNamesIn(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) out.push_back(entry.path().filename());
    // A directory iterator gives no fixed order, so names are sorted before they are compared.
    std::sort(out.begin(), out.end());
    return out;
}

class FileHandOffTest : public ::testing::Test {
protected:
    FileHandOffTest() {
        source = from.path() / "My Set.bramet";
        // The length is given because the data contains a zero byte: 3 + 1 + 4 + 1 = 9. Without it
        // the string would end after "set".
        std::ofstream(source, std::ios::binary) << std::string("set\0data\n", 9);
    }
    test::TempDir from, to;
    std::filesystem::path source;
    ScriptedSaver saver;
};

TEST_F(FileHandOffTest, TheDialogProposesTheFilesNameAndTheSameBytesLandThere) {
    saver.answer = (to.path() / "Sunday.bramet").string();
    // Longer than the 9 bytes that replace it, so a copy written over it without cutting it off
    // would leave a visible rest.
    std::ofstream(*saver.answer) << "an older file the dialog asked to replace";
    await(handOffFile(saver, source, "application/octet-stream"));
    EXPECT_THAT(saver.proposed, ::testing::ElementsAre("My Set.bramet"));
    EXPECT_EQ(test::readFile(*saver.answer), std::string("set\0data\n", 9));
    EXPECT_THAT(entryNamesIn(to.path()), ::testing::ElementsAre("Sunday.bramet"));  // no temporary left
}

TEST_F(FileHandOffTest, CancellingWritesNothing) {
    await(handOffFile(saver, source));
    EXPECT_EQ(saver.proposed.size(), 1u);
    EXPECT_TRUE(entryNamesIn(to.path()).empty());
}

TEST_F(FileHandOffTest, FailuresReachTheCallerAndLeaveNothingBehind) {
    auto missing = handOffFile(saver, from.path() / "gone.bramet");
    // Already failed on return, with no pumping, because the source is checked before the dialog
    // opens.
    EXPECT_TRUE(missing.failed());
    EXPECT_TRUE(saver.proposed.empty());  // no dialog for a file that cannot be read

    // The parent folder does not exist, so the dialog succeeds and the copy fails afterwards. That
    // error arrives through the task.
    saver.answer = (to.path() / "no such folder" / "x.bramet").string();
    auto failing = handOffFile(saver, source);
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return failing.done(); }));
    EXPECT_THROW(failing.result(), std::system_error);
    EXPECT_TRUE(entryNamesIn(to.path()).empty());
}

long peakResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // VmHWM is the peak resident size in kB. stol skips the blanks before the number and stops
        // at the unit; without such a line the result is 0.
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

TEST(CopyFileReplacing, A200MegabyteFileIsCopiedThroughABoundedBuffer) {
    test::TempDir dir;
    auto big = dir.path() / "backup.zip";
    constexpr off_t size = 200LL * 1024 * 1024;
    {
        int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        // Gives the file its full length without writing 200 MB; the three bytes put at the end
        // show later that the copy reached it.
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ASSERT_EQ(::pwrite(fd, "end", 3, size - 3), 3);
        ::close(fd);
    }
    // The peak never falls, so the difference is how far the copy pushed it up.
    long before = peakResidentKilobytes();
    copyFileReplacing(big, dir.path() / "copy.zip");
    long grown = peakResidentKilobytes() - before;
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "copy.zip"), static_cast<std::uintmax_t>(size));
    // The bound is 50 MB, a quarter of the file: reading the file whole would exceed it.
    EXPECT_LT(grown, 50 * 1024) << "the copy held " << grown << " kB at once";
    std::ifstream copy(dir.path() / "copy.zip", std::ios::binary);
    copy.seekg(size - 3);
    std::string tail(3, '\0');
    copy.read(tail.data(), 3);
    EXPECT_EQ(tail, "end");
}

}  // namespace
}  // namespace bramet
