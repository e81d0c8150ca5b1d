#pragma once

// The progress banner of the batch cover fetch: a line of text and, 8 px
// below, a bar at processed / total. Screen readers hear each change (the
// banner is a status bar to the accessibility layer). Main thread only.

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include <string>

#include "features/covers/presentation/batch_cover_fetch_notifier.hpp"

namespace bramet {

class CoverArtBatchProgress : public Gtk::Box {
public:
    CoverArtBatchProgress();

    void setState(const BatchCoverFetchState& state, const std::string& localeName);

    const Gtk::Label& label() const { return _label; }
    double fraction() const { return _bar.get_fraction(); }

    static double fractionOf(const BatchCoverFetchState& state);

private:
    Gtk::Label _label;
    Gtk::ProgressBar _bar;
};

}  // namespace bramet
