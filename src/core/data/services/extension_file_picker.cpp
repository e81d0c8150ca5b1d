/*
 * Wraps the file chooser and passes on what the user picked, or none. A single choice is checked
 * again by name and answered with a translated message when it does not fit, while a multiple
 * choice is passed on unchecked. The chooser's callback in pick uses this object, so the picker
 * must live until the chooser has answered.
 */
#include "core/data/services/extension_file_picker.hpp"

#include "core/text/text.hpp"

namespace bramet {

ExtensionFilePicker::ExtensionFilePicker(FileChooser& chooser, std::function<std::string()> languageCode)
    : _chooser(chooser), _languageCode(std::move(languageCode)) {}

const std::vector<std::string>& ExtensionFilePicker::multipleExtensions() {
    static const std::vector<std::string> extensions{"pro", "chordpro", "chopro", "crd", "cho", "chord", "zip", "msb"};
    return extensions;
}

bool ExtensionFilePicker::matchesExtension(std::string_view fileName, const std::vector<std::string>& extensions) {
    // Only the name is lowered here, so an upper-case extension in the list would never match.
    // "Song.CRD" becomes "song.crd" and fits "crd"; a file named just "crd" has no dot and does
    // not.
    auto lower = text::toLower(fileName);
    for (const auto& extension : extensions) {
        if (lower.ends_with("." + extension)) return true;
    }
    return false;
}

std::string ExtensionFilePicker::unsupportedFileMessage(std::string_view languageCode,
                                                        const std::vector<std::string>& extensions) {
    std::string list;
    for (const auto& extension : extensions) {
        if (!list.empty()) list += ", ";
        list += "." + extension;
    }
    if (languageCode == "it") return "Questo file non \xC3\xA8 supportato. Scegli un file " + list + ".";
    if (languageCode == "es") return "Este archivo no es compatible. Elige un archivo " + list + ".";
    return "That file is not supported. Choose a " + list + " file.";
}

void ExtensionFilePicker::pick(std::vector<std::string> extensions, ShowMessage showMessage,
                               std::function<void(std::optional<ChosenFile>)> done) {
    // Lowered once for both uses: the chooser expects lower-case extensions, and so does
    // matchesExtension.
    for (auto& extension : extensions) extension = text::toLower(extension);
    _chooser.pickFile(extensions, [this, extensions, showMessage = std::move(showMessage),
                                   done = std::move(done)](std::optional<ChosenFile> chosen) {
        if (!chosen) {
            done(std::nullopt);
            return;
        }
        if (matchesExtension(chosen->name, extensions)) {
            done(std::move(chosen));
            return;
        }
        // The message is optional, but done is still called below, so the caller gets its answer
        // either way.
        if (showMessage) {
            showMessage(unsupportedFileMessage(_languageCode ? _languageCode() : "en", extensions), messageDuration);
        }
        done(std::nullopt);
    });
}

void ExtensionFilePicker::pickMultiple(std::function<void(std::optional<std::vector<ChosenFile>>)> done) {
    _chooser.pickFiles(multipleExtensions(), [done = std::move(done)](std::vector<ChosenFile> files) {
        // The chooser reports cancelling as an empty list; callers here get none instead and never
        // see an empty list.
        if (files.empty()) {
            done(std::nullopt);
            return;
        }
        done(std::move(files));
    });
}

}  // namespace bramet
