#pragma once

// The signed-in account as one row: a round avatar with the initials of its
// label, covered by the account's photo once that has loaded (fetched and
// decoded off the main loop), the label and, when there is a display name,
// the e-mail address below. Not pressable. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gdkmm/pixbuf.h>
#include <gdkmm/rgba.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>

#include "core/utils/task.hpp"
#include "features/backup/domain/cloud/drive_file.hpp"

namespace bramet {

class CloudAccountRow : public Gtk::Box {
public:
    // The bytes at an address (the account's photo).
    using FetchBytes = std::function<Task<std::string>(std::string url)>;

    // `colour`: of the initials and texts; none follows the theme's text
    // colour wherever the row stands (read when drawn, not when built).
    CloudAccountRow(CloudAccount account, std::optional<Gdk::RGBA> colour, FetchBytes fetch = {});
    ~CloudAccountRow() override;

    // One or two capitals from a label, or "?".
    static std::string initials(const std::string& label);
    bool hasPhoto() const { return static_cast<bool>(_photo); }

private:
    bool draw(const Cairo::RefPtr<Cairo::Context>& cr);
    Task<void> loadPhoto(std::string url, FetchBytes fetch);

    CloudAccount _account;
    std::optional<Gdk::RGBA> _colour;
    Gtk::DrawingArea _avatar;
    Glib::RefPtr<Gdk::Pixbuf> _photo;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    Task<void> _loading;
};

}  // namespace bramet
