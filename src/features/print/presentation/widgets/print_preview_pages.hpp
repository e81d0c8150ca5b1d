#pragma once

// The pages of a rendered PDF, one under the other, as a person will get
// them: white paper with small rounded corners and a soft shadow, at most
// 720 px wide. Pages are rasterised with poppler on a worker, first page
// first; a newer document replaces an older one whose pages are dropped as
// they arrive. Shows a progress indicator while the bytes are produced, or
// a message when they could not be. Main thread only.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <cairomm/surface.h>
#include <gtkmm/box.h>

namespace Gtk {
class Label;
class Spinner;
}  // namespace Gtk

namespace bramet {

class PrintPreviewPage;

class PrintPreviewPages : public Gtk::Box {
public:
    PrintPreviewPages();
    ~PrintPreviewPages() override;

    void showProgress();
    void showFailure(const std::string& message);
    // The pages of `bytes` (a PDF), each `pageWidth` x `pageHeight` points.
    void showPdf(std::shared_ptr<const std::string> bytes, double pageWidth, double pageHeight);

    // Pages shown and pages already rasterised (tests wait on them).
    int pageCount() const { return static_cast<int>(_pages.size()); }
    int rasterisedCount() const;
    // The bottom room under the last page, so the floating bar never hides it.
    void setBottomInset(int pixels);

private:
    void clearPages();

    Gtk::Box _column{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Spinner* _spinner = nullptr;
    Gtk::Label* _failure = nullptr;
    std::vector<PrintPreviewPage*> _pages;
    int _generation = 0;
    // Read by the rasterising worker, so a replaced document stops between pages.
    std::shared_ptr<std::atomic<int>> _latest = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
