#pragma once

// What the import services show while they work, behind an interface so
// the services stay free of widgets and run against a recording fake in
// tests. Main thread only.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/providers/observable.hpp"

namespace bramet {

struct ImportSnackAction {
    std::string label;
    std::function<void()> run;
};

class ImportUi {
public:
    virtual ~ImportUi() = default;

    // False once the screen that started the import is gone: nothing more
    // is shown then.
    virtual bool mounted() const = 0;
    virtual std::string languageCode() const = 0;
    virtual void showMessage(const std::string& text, std::chrono::milliseconds duration,
                             std::optional<ImportSnackAction> action = std::nullopt) = 0;
    // The modal progress dialog; one at a time. Without `onCancel` it has no
    // Esc and no outside click. With it, a Cancel button, Esc and a click
    // outside close the dialog and call `onCancel` once (never after
    // closeProgress).
    virtual void showProgress(const std::string& message, std::function<void()> onCancel = {}) = 0;
    virtual void showLiveProgress(std::shared_ptr<Observable<std::string>> message,
                                  std::function<void()> onCancel = {}) = 0;
    virtual void closeProgress() = 0;
};

}  // namespace bramet
