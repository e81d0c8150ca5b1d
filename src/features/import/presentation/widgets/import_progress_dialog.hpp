#pragma once

// The modal progress of an import, on the window's sheet host: a spinner and
// a message, fixed or following a holder. Esc, clicks outside and drags
// leave it open: only its caller closes it (or its destruction). Main thread only.

#include <memory>
#include <string>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/observable.hpp"

namespace bramet {

class ImportProgressDialog {
public:
    static std::unique_ptr<ImportProgressDialog> show(SheetHost& host, const std::string& message);
    static std::unique_ptr<ImportProgressDialog> showLive(SheetHost& host,
                                                          std::shared_ptr<Observable<std::string>> message);
    ~ImportProgressDialog();
    ImportProgressDialog(const ImportProgressDialog&) = delete;
    ImportProgressDialog& operator=(const ImportProgressDialog&) = delete;

    void close();
    bool isOpen() const { return _sheet && _sheet->isOpen(); }

private:
    ImportProgressDialog() = default;
    void open(SheetHost& host, const std::string& message);

    SheetRef<bool> _sheet;
    std::shared_ptr<Observable<std::string>> _holder;
};

}  // namespace bramet
