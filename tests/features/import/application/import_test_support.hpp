/*
 * Stands in for the user in import tests: one class answers file and folder requests from queues
 * filled beforehand, the other records what the import shows. The chooser calls back before its
 * method returns, so a test must queue its answers before it starts the import. The UI keeps the
 * current cancel action and a count of open dialogs, which should be back at 0 when an import has
 * ended.
 */
#pragma once

// A scripted file chooser and a recording import UI for the import tests.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/data/services/file_chooser.hpp"
#include "features/import/application/import_ui.hpp"

namespace bramet::test {

class ScriptedChooser : public FileChooser {
public:
    std::deque<std::vector<ChosenFile>> files;       // answers of pickFiles / pickFile, in order
    std::deque<std::optional<std::string>> folders;  // answers of pickFolder
    // Gets one entry per file request, in order. Folder requests carry no extensions and add
    // nothing.
    std::vector<std::vector<std::string>> askedExtensions;

    void pickFile(const std::vector<std::string>& extensions,
                  std::function<void(std::optional<ChosenFile>)> done) override {
        askedExtensions.push_back(extensions);
        // Takes a whole queued answer and uses its first file; any others in that answer are
        // dropped with it.
        auto next = take();
        done(next.empty() ? std::nullopt : std::optional<ChosenFile>(next.front()));
    }
    void pickFiles(const std::vector<std::string>& extensions,
                   std::function<void(std::vector<ChosenFile>)> done) override {
        askedExtensions.push_back(extensions);
        done(take());
    }
    void pickFolder(std::function<void(std::optional<std::string>)> done) override {
        // An exhausted queue looks the same as a user who cancelled: the answer is empty.
        auto next = folders.empty() ? std::nullopt : folders.front();
        if (!folders.empty()) folders.pop_front();
        done(next);
    }

private:
    // Removes the next answer, so successive requests get successive entries. An empty list means
    // that nothing was chosen.
    std::vector<ChosenFile> take() {
        if (files.empty()) return {};
        auto next = files.front();
        files.pop_front();
        return next;
    }
};

class RecordingUi : public ImportUi {
public:
    struct Message {
        std::string text;
        std::chrono::milliseconds duration;
        std::optional<std::string> action;
    };
    bool isMounted = true;
    std::string language = "en";
    std::vector<Message> messages;
    std::vector<std::string> progressShown;  // every text the dialog showed
    // Goes up for each dialog shown and down for each one closed or cancelled. A negative value
    // means one was closed twice.
    int open = 0;
    std::shared_ptr<Observable<std::string>> live;
    std::optional<ImportSnackAction> lastAction;

    bool mounted() const override { return isMounted; }
    std::string languageCode() const override { return language; }
    void showMessage(const std::string& text, std::chrono::milliseconds duration,
                     std::optional<ImportSnackAction> action) override {
        // The recorded message keeps just the action's label, which is easy to compare. The action
        // itself goes to lastAction, and a message without one clears it.
        messages.push_back({text, duration, action ? std::optional<std::string>(action->label) : std::nullopt});
        lastAction = std::move(action);
    }
    // The cancel action of the dialog shown last, as the user would press it.
    std::function<void()> cancel;
    void showProgress(const std::string& message, std::function<void()> onCancel) override {
        ++open;
        cancel = std::move(onCancel);
        progressShown.push_back(message);
    }
    void pressCancel() {
        // The action is taken out before it runs, so a second press does nothing and a dialog
        // opened by the action can install its own cancel.
        auto run = std::exchange(cancel, {});
        --open;
        if (run) run();
    }
    void showLiveProgress(std::shared_ptr<Observable<std::string>> message, std::function<void()> onCancel) override {
        ++open;
        cancel = std::move(onCancel);
        live = message;
        // The signal reports later changes, so the starting text has to be recorded here.
        progressShown.push_back(message->get());
        message->signalChanged().connect([this](const std::string& text) { progressShown.push_back(text); });
    }
    void closeProgress() override {
        --open;
        cancel = {};
    }
};

}  // namespace bramet::test
