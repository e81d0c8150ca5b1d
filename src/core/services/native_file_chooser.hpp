#pragma once

// FileChooser over GtkFileChooserNative (the desktop portal in a sandbox,
// GTK's own dialog elsewhere). Main thread only; the dialogs are modal to
// the given window and answer through their "response" signal.

#include <gtk/gtk.h>

#include "core/data/services/file_chooser.hpp"

namespace bramet {

class NativeFileChooser final : public FileChooser {
public:
    // `parent` may be null (no transient parent).
    explicit NativeFileChooser(GtkWindow* parent) : _parent(parent) {}

    void pickFile(const std::vector<std::string>& extensions,
                  std::function<void(std::optional<ChosenFile>)> done) override;
    void pickFiles(const std::vector<std::string>& extensions,
                   std::function<void(std::vector<ChosenFile>)> done) override;
    void pickFolder(std::function<void(std::optional<std::string>)> done) override;
    void saveFile(const std::string& suggestedName, std::function<void(std::optional<std::string>)> done) override;

private:
    GtkWindow* _parent;
};

}  // namespace bramet
