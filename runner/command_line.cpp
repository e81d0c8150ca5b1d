/*
 * Sorts the command line into running the app, printing the usage or version, or reporting a
 * mistake, and holds the texts for the two printouts. The scan checks shares and file names but
 * keeps none of them, so whoever acts on a run request has to read the arguments again.
 */
#include "command_line.hpp"

#include "core/utils/app_version.hpp"

#include <string_view>

namespace bramet::runner {

CommandLineRequest readCommandLine(const std::vector<std::string>& arguments) {
    static constexpr std::string_view kShare = "--share";
    CommandLineRequest request;
    // Only noted during the scan, since a mistake further on returns at once and wins: "--help
    // --bogus" is a mistake. With both flags set, usage beats version.
    bool usage = false;
    bool version = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") break;
        if (argument == "--help" || argument == "-h") {
            usage = true;
        } else if (argument == "--version") {
            version = true;
        } else if (argument == kShare) {
            if (i + 1 == arguments.size()) {
                return {CommandLineRequest::Kind::mistake, "option '--share' needs a text after it"};
            }
            // Steps over the text, so "--share --help" takes "--help" as the text to share.
            ++i;
        } else if (argument.starts_with(kShare) && argument.size() > kShare.size() && argument[kShare.size()] == '=') {
            continue;
        } else if (argument.size() > 1 && argument[0] == '-') {
            // "--shared" ends here, having no '=' after "--share". A lone "-" is too short and
            // passes like a file name.
            return {CommandLineRequest::Kind::mistake, "unknown option '" + argument + "'"};
        }
    }
    if (usage) request.kind = CommandLineRequest::Kind::usage;
    else if (version) request.kind = CommandLineRequest::Kind::version;
    return request;
}

std::string usageText() {
    return "Usage: bramet [OPTION...] [FILE...]\n"
           "A songbook for musicians: songs, setlists and live mode.\n"
           "\n"
           "  FILE           open a backup (.bramet) to restore it, a SongBook Pro backup (.sbpbackup)\n"
           "                 or ChordPro and PDF files to import them, as if dropped on the window\n"
           "  --share TEXT   import a song link or chord text, as if it were dropped on the window\n"
           "                 (given to the running Bramet when it is already open)\n"
           "  -h, --help     show this help and exit\n"
           "  --version      show the version and exit\n"
           "\n"
           "The library lives in BRAMET_DATA_DIR when it is set, else in the user's data folder.\n";
}

std::string versionText() {
    return "Bramet " + std::string(appVersionText()) + " (build " + std::string(appBuildNumber()) + ")\n";
}

}  // namespace bramet::runner
