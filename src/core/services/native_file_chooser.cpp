/*
 * Shows GTK's native file dialogs and gives the selection to a callback. The public methods all go
 * through `openDialog()`, which returns as soon as the dialog is shown; `onResponse()` later
 * collects the files, releases the dialog and calls the answer. Any response but accept yields an
 * empty list, which the methods for a single result turn into `nullopt`.
 */
#include "core/services/native_file_chooser.hpp"

#include <exception>
#include <memory>

#include "core/logging/app_logger.hpp"

namespace bramet {
namespace {

using Answer = std::function<void(std::vector<ChosenFile>)>;

// Owned by the dialog's response handler; freed with the handler.
struct PendingChoice {
    // Kept on the heap because a C signal handler can carry only a plain pointer.
    Answer answer;
};

// Case-insensitive glob per extension: "*.[pP][dD][fF]".
std::string caseInsensitivePattern(const std::string& extension) {
    // Letters become a pair in brackets and other characters are copied, so "mp3" gives
    // "*.[mM][pP]3".
    std::string pattern = "*.";
    for (char c : extension) {
        if (g_ascii_isalpha(c)) {
            pattern += '[';
            pattern += g_ascii_tolower(c);
            pattern += g_ascii_toupper(c);
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

std::vector<ChosenFile> chosenFiles(::GtkFileChooser* chooser) {
    std::vector<ChosenFile> out;
    GSList* files = gtk_file_chooser_get_files(chooser);
    for (GSList* it = files; it; it = it->next) {
        auto* file = G_FILE(it->data);
        ChosenFile chosen;
        if (char* name = g_file_get_basename(file)) {
            chosen.name = name;
            g_free(name);
        }
        if (char* path = g_file_get_path(file)) {  // none for a remote file
            chosen.path = path;
            g_free(path);
        }
        out.push_back(std::move(chosen));
    }
    // GTK hands over both the list and a reference to each file, so both are released here.
    g_slist_free_full(files, g_object_unref);
    return out;
}

void onResponse(GtkNativeDialog* dialog, gint response, gpointer data) noexcept {
    // Takes over the pointer allocated in `openDialog()` and frees it on return, so the data
    // serves exactly one response.
    std::unique_ptr<PendingChoice> pending(static_cast<PendingChoice*>(data));
    std::vector<ChosenFile> files;
    // The files must be read before the dialog's reference is dropped on the next line.
    if (response == GTK_RESPONSE_ACCEPT) files = chosenFiles(GTK_FILE_CHOOSER(dialog));
    g_object_unref(dialog);
    // GTK's C code calls this function and it is `noexcept`, so an exception that escaped would
    // end the process.
    try {
        pending->answer(std::move(files));
    } catch (const std::exception& e) {
        AppLogger::error(std::string("file chooser answer failed: ") + e.what(), "FileChooser");
    }
}

void openDialog(GtkWindow* parent, GtkFileChooserAction action, bool multiple,
                const std::vector<std::string>& extensions, Answer answer, const char* suggestedName = nullptr) {
    // The null arguments leave title and button labels to GTK. The reference returned here belongs
    // to this code until `onResponse()` drops it.
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(nullptr, parent, action, nullptr, nullptr);
    // Saving ignores `multiple`, as a save dialog names one target.
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
        gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
        if (suggestedName != nullptr) gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), suggestedName);
    } else {
        gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), multiple);
    }
    // Without extensions no filter is added and the dialog shows files of every kind.
    if (!extensions.empty()) {
        GtkFileFilter* filter = gtk_file_filter_new();
        std::string label;
        for (const auto& extension : extensions) {
            gtk_file_filter_add_pattern(filter, caseInsensitivePattern(extension).c_str());
            // The extensions double as the filter's visible name: "pdf" and "txt" give "*.pdf,
            // *.txt".
            label += (label.empty() ? "*." : ", *.") + extension;
        }
        gtk_file_filter_set_name(filter, label.c_str());
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);  // takes the filter
    }
    auto* pending = new PendingChoice{std::move(answer)};
    g_signal_connect(dialog, "response", G_CALLBACK(onResponse), pending);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

void NativeFileChooser::pickFile(const std::vector<std::string>& extensions,
                              std::function<void(std::optional<ChosenFile>)> done) {
    openDialog(_parent, GTK_FILE_CHOOSER_ACTION_OPEN, false, extensions,
               [done = std::move(done)](std::vector<ChosenFile> files) {
                   if (files.empty()) {
                       done(std::nullopt);
                   } else {
                       done(std::move(files.front()));
                   }
               });
}

void NativeFileChooser::pickFiles(const std::vector<std::string>& extensions,
                               std::function<void(std::vector<ChosenFile>)> done) {
    // The callback already has the shape `openDialog()` wants, so a cancelled dialog reaches it as
    // an empty list.
    openDialog(_parent, GTK_FILE_CHOOSER_ACTION_OPEN, true, extensions, std::move(done));
}

void NativeFileChooser::pickFolder(std::function<void(std::optional<std::string>)> done) {
    openDialog(_parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, false, {},
               [done = std::move(done)](std::vector<ChosenFile> files) {
                   // A folder without a local path, such as a remote one, is reported like a
                   // cancelled dialog.
                   if (files.empty() || !files.front().path) {
                       done(std::nullopt);
                   } else {
                       done(*files.front().path);
                   }
               });
}

// Only asks for a target path; writing the file is left to `done`. The pointer to `suggestedName`
// is needed just during the call, because GTK copies the text.
void NativeFileChooser::saveFile(const std::string& suggestedName,
                                 std::function<void(std::optional<std::string>)> done) {
    openDialog(
        _parent, GTK_FILE_CHOOSER_ACTION_SAVE, false, {},
        [done = std::move(done)](std::vector<ChosenFile> files) {
            if (files.empty() || !files.front().path) {
                done(std::nullopt);
            } else {
                done(*files.front().path);
            }
        },
        suggestedName.c_str());
}

}  // namespace bramet
