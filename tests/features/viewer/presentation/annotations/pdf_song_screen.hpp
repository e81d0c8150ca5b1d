#pragma once

// A song with one two-page PDF version on the real root in a shown window,
// for the tests that press and drag through the X server as a person does.

#include <glib.h>
#include <gtkmm/container.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "features/viewer/presentation/annotations/ink_root_screen.hpp"
#include "features/song/presentation/score_detail_view.hpp"
#include "features/viewer/presentation/interactive/interactive_score_viewer.hpp"
#include "features/viewer/presentation/interactive/pdf_view.hpp"
#include "support/score_pdf.hpp"
#include "support/x_input.hpp"

namespace bramet::test {

struct PdfSongScreen : InkRootScreenIn<Gtk::Window> {
    PdfSongScreen(int width, int height, std::vector<ProviderOverride> more = {})
        : InkRootScreenIn<Gtk::Window>(std::move(more)) {
        const auto pdfPath = writeScorePdf(file.folder() / "harbour.pdf", 2);
        auto t = std::chrono::system_clock::time_point{};
        save(Score({.uuid = "v1",
                    .title = "Harbour Lights",
                    .content = PdfContent{.localFilePath = pdfPath.string()},
                    .createdAt = t,
                    .updatedAt = t}));
        show(width, height, "en", AppThemeMode::light);
    }

    // The song screen with its pages drawn and its bar on screen.
    ScoreDetailView* open() {
        ScoreDetailView* view = openFirstSong();
        if (!view) return nullptr;
        EXPECT_TRUE(pump([&] {
            auto* pdf = view->viewer().pdfView();
            return pdf && pdf->ready() && !pdf->layout().pages.empty() && !pdf->rendering();
        }));
        wait();
        settleLayout(window);
        return view;
    }

    // Real time and the fake clock both move on: a tap is never read as
    // the second half of a double tap.
    void wait() {
        for (int i = 0; i < 30; ++i) {
            timers->advance(std::chrono::milliseconds(20));
            now += std::chrono::milliseconds(20);
            pumpIdle();
            g_usleep(2000);
        }
        flushInput();
    }
    // A stroke dragged down the middle of the page shown.
    void drawStroke(ScoreDetailView& view, double at = 0.5) {
        auto& pdf = *view.viewer().pdfView();
        const double w = pdf.get_allocated_width(), h = pdf.get_allocated_height();
        dragFromTo(screenPointOf(pdf, w * at, h * 0.35), screenPointOf(pdf, w * at + 40, h * 0.55), 10);
        wait();
    }
    // A label with this text is on the screen (a snack bar's message).
    bool showsText(const std::string& text) { return labelShowing(root->widget(), text); }
    static bool labelShowing(Gtk::Widget& widget, const std::string& text) {
        if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) {
            if (label->get_mapped() && label->get_text() == text) return true;
        }
        if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
            for (auto* child : container->get_children()) {
                if (labelShowing(*child, text)) return true;
            }
        }
        return false;
    }
    bool has(const std::string& name) { return findNamedWidget<Gtk::Widget>(root->widget(), name) != nullptr; }
    bool mapped(const std::string& name) {
        auto* widget = findNamedWidget<Gtk::Widget>(root->widget(), name);
        return widget && widget->get_mapped();
    }

    // Taps the page (not the bar) until the song screen shows its controls.
    bool tapUntilControlsShown(ScoreDetailView& view) {
        auto& pdf = *view.viewer().pdfView();
        for (int i = 0; i < 3 && !view.uiState().controlsShown(); ++i) {
            clickAt(pdf, pdf.get_allocated_width() / 2.0, pdf.get_allocated_height() * 0.6);
            wait();
        }
        return view.uiState().controlsShown();
    }
};

}  // namespace bramet::test
