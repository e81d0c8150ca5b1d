#pragma once

// The modal progress of an import, on the window's sheet host: a spinner and
// a message, fixed or following a holder. Without a cancel action Esc,
// clicks outside and drags leave it open: only its caller closes it (or its
// destruction). With one, a Cancel button, Esc and a click outside close it
// and run the action once. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/observable.hpp"

namespace bramet {

// What the user may do about a long read: the button's label and what it does.
struct ImportProgressCancel {
    std::string label;
    std::function<void()> run;
};

class ImportProgressDialog {
public:
    static std::unique_ptr<ImportProgressDialog> show(SheetHost& host, const std::string& message,
                                                      std::optional<ImportProgressCancel> cancel = std::nullopt);
    static std::unique_ptr<ImportProgressDialog> showLive(SheetHost& host,
                                                          std::shared_ptr<Observable<std::string>> message,
                                                          std::optional<ImportProgressCancel> cancel = std::nullopt);
    ~ImportProgressDialog();
    ImportProgressDialog(const ImportProgressDialog&) = delete;
    ImportProgressDialog& operator=(const ImportProgressDialog&) = delete;

    void close();
    bool isOpen() const { return _sheet && _sheet->isOpen(); }

private:
    ImportProgressDialog() = default;
    void open(SheetHost& host, const std::string& message, std::optional<ImportProgressCancel> cancel);

    SheetRef<bool> _sheet;
    std::shared_ptr<Observable<std::string>> _holder;
    // Cleared when the caller closes the dialog, so only the user's close cancels.
    std::shared_ptr<bool> _userMayCancel = std::make_shared<bool>(true);
};

}  // namespace bramet
