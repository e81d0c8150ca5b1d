#pragma once

// A release's small front image in a cover search row: a 52 x 52 box with a
// small ring while it loads, the picture (rounded corners) once fetched and
// decoded, or a music note when it cannot be loaded. The bytes are fetched
// by the HTTP client with a size cap and decoded on a worker thread.
// Main thread only.

#include <gtkmm/box.h>

#include <memory>
#include <string>

#include "core/utils/task.hpp"

namespace bramet {

class HttpClient;

class CoverThumbnail : public Gtk::Box {
public:
    static constexpr int kSide = 52;
    static constexpr std::size_t kMaxBytes = 2 * 1024 * 1024;

    CoverThumbnail(HttpClient* client, std::string url);
    ~CoverThumbnail() override;

    enum class Shown { loading, picture, placeholder };
    Shown shown() const { return _shown; }

private:
    Task<void> load(HttpClient* client, std::string url);
    void showPlaceholder();

    Shown _shown = Shown::loading;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
