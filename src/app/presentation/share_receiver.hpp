#pragma once

// Where texts and links other programs hand to the app come in: a text or a
// link dropped on the window, and `bramet --share "<text>"` (the first start,
// or a later one forwarded by the runner to the running app). A shared text
// opens, in this order: a playlist import, the web import of a song link,
// the web import searching the song of a music-service link (with the link
// kept for the imported song), the editor with chord text as a draft; else
// a message says there was nothing to import. Local files dropped on the
// window or named on the command line (`bramet FILE...`) go to `openFiles`
// (see opened_files.hpp). Main thread only.

#include <gtkmm/selectiondata.h>
#include <gdkmm/dragcontext.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/presentation/root_chain.hpp"

namespace bramet {

class AfterFirstFrame;
class AppMessages;
class AppSettingsNotifier;
class PlatformChannels;
class RootOverlay;
class Router;
class SharedMusicLinkResolver;
class SnackBarHost;
class TimerSource;

class ShareReceiver final : public sigc::trackable {
public:
    struct Deps {
        Router& router;
        AppMessages& messages;
        TimerSource& timers;
        SnackBarHost* snackBars = nullptr;
        std::shared_ptr<SharedMusicLinkResolver> resolver;
        std::shared_ptr<AppSettingsNotifier> settings;
        PlatformChannels* channels = nullptr;
        RootOverlay* dropTarget = nullptr;
        // Opens local files (absolute paths); none takes no files.
        std::function<void(std::vector<std::string>)> openFiles;
    };

    explicit ShareReceiver(Deps deps);
    ~ShareReceiver();

    // Opens what the text leads to. A music-service lookup still running
    // is abandoned: the newer text wins.
    void receive(const std::string& text);

    // A drop's data: opens its text (see textOfDrop); false when it
    // carries none.
    bool dropped(const std::vector<std::string>& uris, const std::string& text);

    // The text a drop carries: the links of a URI list (none when it holds
    // a local file, or anything that is no http or https link) or the plain
    // text; none when empty.
    static std::optional<std::string> textOfDrop(const std::vector<std::string>& uris, const std::string& text);
    // The local paths of a URI list that names only local files; empty
    // otherwise.
    static std::vector<std::string> filesOfDrop(const std::vector<std::string>& uris);

    // Opens local files handed in from outside.
    void openFiles(std::vector<std::string> paths);

private:
    void attachDropTarget(RootOverlay& overlay);
    bool onDragMotion(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, guint time);
    void onDragLeave(const Glib::RefPtr<Gdk::DragContext>& context, guint time);
    bool onDragDrop(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, guint time);
    void onDragDataReceived(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
                            const Gtk::SelectionData& selection, guint info, guint time);
    void listenToCommandLine();
    void showNothingToImport();

    Deps _deps;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    unsigned _generation = 0;
    // What the drag over the window carries, once read (a drag is asked
    // once, on its first motion).
    GdkDragContext* _probed = nullptr;
    bool _acceptable = false;
    bool _dropping = false;
    // Until the window's first frame: the drop target is set up after it.
    std::unique_ptr<AfterFirstFrame> _dropTargetLater;
    std::vector<sigc::connection> _connections;
};

// Built over the root scope's router, messages and window by the root
// chain's share slot, and lives as long as the scope.
extern const Provider<ShareReceiver> shareReceiverProvider;

// The root chain's slot: keeps the receiver listening while the root lives.
std::unique_ptr<RootRoutine> makeShareReceiver(ProviderScope& scope);

}  // namespace bramet
