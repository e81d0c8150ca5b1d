/*
 * Queues a function on a GLib main context as an idle source that runs once. The heap copy made
 * here belongs to the source: runPosted calls it and deletePosted frees it when GLib drops the
 * source.
 */
#include "core/data/database/main_loop_post.hpp"

#include <exception>
#include <string>

#include "core/logging/app_logger.hpp"

namespace bramet {

namespace {

gboolean runPosted(gpointer data) {
    try {
        (*static_cast<std::function<void()>*>(data))();
    } catch (const std::exception& e) {
        AppLogger::error(std::string("Error in a posted database result: ") + e.what(), "Database");
    }
    return G_SOURCE_REMOVE;
}

void deletePosted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void postToMainContext(GMainContext* context, std::function<void()> fn) {
    auto* holder = new std::function<void()>(std::move(fn));
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT_IDLE);
    g_source_set_callback(source, &runPosted, holder, &deletePosted);
    g_source_attach(source, context);
    // The context took its own reference in the attach, so giving up this one leaves the source
    // queued.
    g_source_unref(source);
}

}  // namespace bramet
