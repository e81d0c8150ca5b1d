#pragma once

// One cover shown large over the screen that opened it (which shows through
// a 50% dark barrier), and the place to replace or remove it: choose a
// picture, take a photo (no camera on the desktop: an error), search online
// (when the caller gives a search), remove after a confirmation. The page
// writes the cover file under the app-data "covers" folder with the caller's
// file name and tells the caller the new path; the caller stores it.
// Main thread only.
//
// Open it with showCoverViewerPage(): a layer of the root overlay that the
// back button, a tap outside the picture, Esc or the router's back close.

#include <gtkmm/eventbox.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/presentation/widgets/cover_art_image.hpp"
#include "core/utils/task.hpp"
#include "l10n/app_localizations.hpp"

namespace Gtk {
class Box;
class ScrolledWindow;
}  // namespace Gtk

namespace bramet {

class FileChooser;
class RootOverlay;
class Router;
class SheetHost;
class SnackBarHost;
class TimerSource;

struct CoverViewerInputs {
    std::string title;
    std::string heroTag;  // "cover_art_" + the record's uuid
    std::optional<std::string> coverPath;
    std::string fileName;  // of the cover file in "covers"
    std::string placeholderIcon = "music_note";
    std::optional<color::Argb> placeholderBackground;
    std::optional<color::Argb> placeholderIconColor;
    std::optional<std::int64_t> updatedAtMs;
    // Stores the new path (none: removed). Runs before the page updates itself.
    std::function<Task<void>(std::optional<std::string>)> coverChanged;
    // Songs only: the online search, giving the saved cover's path or none.
    std::function<Task<std::optional<std::string>>()> searchOnline;
};

struct CoverViewerServices {
    CoverCache& cache;
    ThemeDataHolder& theme;
    SheetHost& sheets;
    SnackBarHost& snackBars;
    TimerSource& timers;
    FileChooser& chooser;
    const AppLocalizations& l10n;
    std::filesystem::path coversFolder;
    // Makes the cover file from the chosen picture; none: the picture is
    // copied unchanged (after its first bytes showed an image).
    std::function<Task<void>(std::filesystem::path source, std::filesystem::path target)> makeCover;
    std::function<std::int64_t()> nowMs;
};

class CoverViewerPage : public Gtk::EventBox {
public:
    enum class ImageSource { gallery, camera };

    CoverViewerPage(CoverViewerInputs inputs, CoverViewerServices services, std::function<void()> onClose);
    ~CoverViewerPage() override;

    // The caller's newer inputs: a different path or time is tested again.
    void setInputs(CoverViewerInputs inputs);

    void pickImage(ImageSource source);
    void deleteCover();
    void handleSearchOnline();
    void close();

    // The picture's side for a window width: 0.75 of it within 250..320.
    static double pictureSide(double windowWidth);
    bool showsCover() const { return _inputs.coverPath && _exists; }
    // Whether the existence answer for the current path has come.
    bool fileTested() const { return !_inputs.coverPath || _testedPath == _inputs.coverPath; }
    const std::optional<std::string>& currentPath() const { return _inputs.coverPath; }
    double zoom() const { return _zoom; }
    void setZoom(double zoom);
    CoverArtImage& picture() { return *_picture; }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_scroll_event(GdkEventScroll* event) override;

private:
    Task<void> runPick(std::string source);
    Task<void> runDelete();
    Task<void> runSearch();
    void checkFile();
    void showPicture();
    void rebuildActions();
    void snack(const std::string& text);

    CoverViewerInputs _inputs;
    CoverViewerServices _services;
    std::function<void()> _onClose;
    bool _exists = false;
    std::optional<std::string> _testedPath;
    unsigned _checkGeneration = 0;
    double _side = 250;
    double _zoom = 1;
    double _pinchStart = 1;

    Gtk::Box* _actions = nullptr;
    Gtk::ScrolledWindow* _zoomArea = nullptr;
    CoverArtImage* _picture = nullptr;
    GtkGesture* _pinch = nullptr;
    GtkGesture* _outsideTap = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

    friend void coverPinchBegin(GtkGesture*, GdkEventSequence*, gpointer);
    friend void coverPinchChanged(GtkGestureZoom*, double, gpointer);
    friend void coverOutsideReleased(GtkGestureMultiPress*, int, double, double, gpointer);
};

// Lays the page over the whole window as a layer of the root overlay; the
// router's back (Esc, the back gesture) closes it first.
CoverViewerPage& showCoverViewerPage(RootOverlay& root, Router& router, CoverViewerInputs inputs,
                                     CoverViewerServices services);

}  // namespace bramet
