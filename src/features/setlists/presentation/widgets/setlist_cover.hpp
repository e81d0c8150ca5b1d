#pragma once

// SetlistCover: the square picture of a setlist: its own cover in a frame of
// its colours, else the covers of its first songs (one, or a 2 x 2 grid of
// four), else a placeholder with the setlist's name. The songs come from the
// setlist's share of the store's aggregate. Main thread only.

#include <optional>
#include <string>
#include <vector>

#include <gtkmm/eventbox.h>

#include "core/providers/provider_scope.hpp"
#include "features/songs/domain/models/score.hpp"

namespace Gtk {
class Grid;
}

namespace bramet {

class CoverArtImage;

struct SetlistCoverInputs {
    std::optional<std::string> setlistUuid;  // none: no song covers
    std::optional<std::string> coverPath;
    double size = 56;
    std::string title;
    std::optional<std::int64_t> updatedAtMs;
};

// What the cover shows for these inputs: "own", "grid", "single" or "placeholder".
std::string setlistCoverLayout(const std::optional<std::string>& coverPath, std::size_t songCovers);

class SetlistCover : public Gtk::EventBox {
public:
    SetlistCover(ProviderScope& scope, SetlistCoverInputs inputs);

    void setInputs(SetlistCoverInputs inputs);
    const std::string& layout() const { return _layout; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    void rebuild();
    std::vector<Score> songCovers() const;

    ProviderScope& _scope;
    SetlistCoverInputs _inputs;
    std::string _layout;
    sigc::connection _summary;
    sigc::connection _covers;
    sigc::connection _theme;
};

}  // namespace bramet
