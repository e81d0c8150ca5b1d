/*
 * Joins the app's channels to the plugin registry of a view through one shared link. Both
 * functions given to PlatformChannels hold that link, so it lives as long as either of them, and
 * each call reads the view pointer from it anew.
 */
#include "core/platform/view_channels.hpp"

#include "engine/engine_view.hpp"

namespace bramet {

namespace {

// The view while it lives: the view clears the link when it goes.
struct ViewLink {
    engine::EngineView* view;
    // The view stores the address of this link, which is why a link cannot be copied and sits on
    // the heap.
    explicit ViewLink(engine::EngineView& v) : view(&v) { view->add_destroy_notify_callback(this, &ViewLink::cleared); }
    ~ViewLink() {
        if (view) view->remove_destroy_notify_callback(this);
    }
    ViewLink(const ViewLink&) = delete;
    ViewLink& operator=(const ViewLink&) = delete;
    static void* cleared(void* data) {
        static_cast<ViewLink*>(data)->view = nullptr;
        return nullptr;
    }
};

}  // namespace

std::shared_ptr<PlatformChannels> viewChannels(engine::EngineView& view) {
    auto link = std::make_shared<ViewLink>(view);
    return std::make_shared<PlatformChannels>(
        [link](const std::string& channel, engine::MethodCall call, engine::MethodReply reply) {
            if (!link->view) {
                reply(engine::MethodResponse::notImplemented());
                return;
            }
            link->view->pluginRegistry().invokeMethod(channel, std::move(call), std::move(reply));
        },
        [link](const std::string& channel, engine::MethodHandler handler) {
            // Once the view is gone the handler is dropped without a word.
            if (link->view) link->view->pluginRegistry().setAppHandler(channel, std::move(handler));
        });
}

}  // namespace bramet
