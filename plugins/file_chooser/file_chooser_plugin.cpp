/*
 * Shows GTK's native chooser for a channel call and answers with the paths picked. A call goes to
 * handle(), which sets up the dialog, parks the reply and returns at once; the answer is sent
 * later from onResponse(), when the user closes the dialog. The dialog pointer and the parked
 * reply are the state the two share: handle() fills both, onResponse() clears both, and a non-null
 * pointer is what turns a second call away.
 */
#include "plugins/file_chooser/file_chooser_plugin.hpp"

#include "plugins/plugin_arguments.hpp"

#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include <memory>

namespace bramet::plugins {

namespace {

using engine::MethodCall;
using engine::MethodReply;
using engine::MethodResponse;

class FileChooserPlugin {
public:
    explicit FileChooserPlugin(engine::PluginRegistrar& registrar) : _registry(&registrar) {}

    // The signal is disconnected first, so that tearing the dialog down cannot call onResponse()
    // on an object being destroyed.
    ~FileChooserPlugin() {
        if (_dialog) {
            g_signal_handlers_disconnect_by_data(_dialog, this);
            gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(_dialog));
            g_object_unref(_dialog);
        }
    }

    void handle(const MethodCall& call, MethodReply reply) {
        GtkFileChooserAction action;
        const char* acceptLabel;
        if (call.method == "openFiles") {
            action = GTK_FILE_CHOOSER_ACTION_OPEN;
            acceptLabel = "_Open";
        } else if (call.method == "saveFile") {
            action = GTK_FILE_CHOOSER_ACTION_SAVE;
            acceptLabel = "_Save";
        } else if (call.method == "getDirectoryPath") {
            action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
            acceptLabel = "_Select";
        } else {
            reply(MethodResponse::notImplemented());
            return;
        }
        // Tested after the method name, so an unknown method is answered as not implemented even
        // while a dialog is open.
        if (_dialog) {
            reply(MethodResponse::error("busy", "a file dialog is already open"));
            return;
        }
        std::string title = stringArgument(call, "title").value_or("");
        Gtk::Window* parent = _registry->window();
        // GTK does not keep a native dialog alive by itself: the reference returned here belongs
        // to the plugin until onResponse() or the destructor drops it.
        _dialog = gtk_file_chooser_native_new(title.c_str(), parent ? parent->gobj() : nullptr, action, acceptLabel,
                                              "_Cancel");
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(_dialog);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(_dialog), TRUE);
        if (auto folder = stringArgument(call, "initialDirectory")) {
            gtk_file_chooser_set_current_folder(chooser, folder->c_str());
        }
        if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
            gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
            if (auto name = stringArgument(call, "suggestedName")) {
                gtk_file_chooser_set_current_name(chooser, name->c_str());
            }
        }
        if (action == GTK_FILE_CHOOSER_ACTION_OPEN) {
            // Just a JSON true allows several files: a missing key, false or a number such as 1
            // leaves single selection.
            auto multiple = call.arguments.is_object() ? call.arguments.find("multiple") : call.arguments.end();
            gtk_file_chooser_set_select_multiple(chooser,
                                                 multiple != call.arguments.end() && multiple->is_boolean() &&
                                                     multiple->get<bool>());
            addFilters(chooser, call);
        }
        _reply = std::move(reply);
        g_signal_connect(_dialog, "response", G_CALLBACK(&FileChooserPlugin::onResponse), this);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(_dialog));
    }

private:
    // Malformed parts are skipped rather than refused: an entry that is no object adds no filter,
    // and a pattern that is no string is left out of its filter.
    static void addFilters(GtkFileChooser* chooser, const MethodCall& call) {
        if (!call.arguments.is_object()) return;
        auto filters = call.arguments.find("filters");
        if (filters == call.arguments.end() || !filters->is_array()) return;
        for (const auto& entry : *filters) {
            if (!entry.is_object()) continue;
            GtkFileFilter* filter = gtk_file_filter_new();
            if (auto name = entry.find("name"); name != entry.end() && name->is_string()) {
                gtk_file_filter_set_name(filter, name->get<std::string>().c_str());
            }
            if (auto patterns = entry.find("patterns"); patterns != entry.end() && patterns->is_array()) {
                for (const auto& p : *patterns) {
                    if (p.is_string()) gtk_file_filter_add_pattern(filter, p.get<std::string>().c_str());
                }
            }
            // The new filter's reference is floating and the chooser takes it over, so there is no
            // unref here.
            gtk_file_chooser_add_filter(chooser, filter);
        }
    }

    static void onResponse(GtkNativeDialog* dialog, int response, gpointer data) {
        auto* self = static_cast<FileChooserPlugin*>(data);
        // Stays null for a response other than accept, which covers both the Cancel button and
        // closing the dialog.
        nlohmann::json result = nullptr;
        if (response == GTK_RESPONSE_ACCEPT) {
            nlohmann::json paths = nlohmann::json::array();
            GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
            for (GSList* f = files; f; f = f->next) {
                paths.push_back(static_cast<const char*>(f->data));
            }
            // The caller owns the list and its strings; the JSON array holds copies by now, so
            // both can go.
            g_slist_free_full(files, g_free);
            result = {{"paths", std::move(paths)}};
        }
        // The reply is moved out and the state reset before answering, so a call made in response
        // finds no dialog open and is not refused as busy.
        MethodReply reply = std::move(self->_reply);
        self->_reply = nullptr;
        g_signal_handlers_disconnect_by_data(self->_dialog, self);
        // GObject holds its own reference while the signal is being emitted, so dropping the
        // plugin's here does not free the dialog under its handler.
        g_object_unref(self->_dialog);
        self->_dialog = nullptr;
        if (reply) reply(MethodResponse::success(std::move(result)));
    }

    engine::PluginRegistrar* _registry;
    GtkFileChooserNative* _dialog = nullptr;
    MethodReply _reply;
};

}  // namespace

void fileChooserPluginRegisterWithRegistrar(engine::PluginRegistrar& registrar) {
    // The registrar is released after registration; keep what the plugin needs.
    auto handle = std::make_shared<engine::PluginRegistrar>(registrar);
    auto plugin = std::make_shared<FileChooserPlugin>(*handle);
    // The handler owns both objects: the plugin keeps a bare pointer to the copied registrar,
    // which must therefore live as long as the plugin can be called.
    registrar.setMethodHandler(kFileChooserChannel, [plugin, handle](const MethodCall& call, MethodReply reply) {
        plugin->handle(call, std::move(reply));
    });
}

}  // namespace bramet::plugins
