/*
 * Finds the app library, tests whether it can be loaded and words the message for when it cannot.
 * The check opens the library, looks up the entry routine and gives either nothing or a reason.
 * AppLibraryPreload runs that same check on a worker thread, whose result may be read only after
 * the join.
 */
#include "app_library.hpp"

#include "engine/app_entry.hpp"

#include <gmodule.h>

#include <system_error>

namespace bramet::runner {

std::filesystem::path appLibraryPath(const std::filesystem::path& program, const char* overridePath) {
    if (overridePath && *overridePath) return overridePath;
    return program.parent_path() / "lib" / kAppLibraryFileName;
}

std::optional<std::filesystem::path> runningProgram() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || path.empty()) return std::nullopt;
    return path;
}

std::optional<std::string> appLibraryProblem(const std::filesystem::path& library) {
    // Without G_MODULE_BIND_LAZY functions are bound during the open, so an unresolved one becomes
    // a reason here and does not surface later in a running app.
    GModule* module = g_module_open(library.c_str(), G_MODULE_BIND_LOCAL);
    if (!module) return std::string(g_module_error());
    gpointer symbol = nullptr;
    std::optional<std::string> problem;
    if (!g_module_symbol(module, engine::kAppEntrySymbol, &symbol) || !symbol) {
        problem = std::string("no entry routine ") + engine::kAppEntrySymbol;
    }
    // A library that fails the check is unloaded again. One that passes stays
    // loaded: the engine's own open then finds it in place instead of loading
    // and binding the whole app a second time.
    if (!problem) g_module_make_resident(module);
    g_module_close(module);
    return problem;
}

// The thread uses _library and _problem, which are built before it because _thread is declared
// last; keep that order.
AppLibraryPreload::AppLibraryPreload(std::filesystem::path library)
    : _library(std::move(library)), _thread([this] { _problem = appLibraryProblem(_library); }) {}

AppLibraryPreload::~AppLibraryPreload() {
    if (_thread.joinable()) _thread.join();
}

const std::optional<std::string>& AppLibraryPreload::problem() {
    // The join also makes the worker's write to _problem visible here. Later calls find nothing
    // left to join.
    if (_thread.joinable()) _thread.join();
    return _problem;
}

// The list "de_DE", "it_IT", "es" gives "it": entries that match no language are passed over. The
// result points into the caller's string.
std::string_view programLanguage(const char* const* languages) {
    for (const char* const* name = languages; name && *name; ++name) {
        std::string_view code(*name);
        if (code.starts_with("en") || code.starts_with("es") || code.starts_with("it")) return code.substr(0, 2);
    }
    return "en";
}

std::string startFailureMessage(const std::filesystem::path& library, std::string_view reason,
                                const char* const* languages) {
    const std::string_view language = programLanguage(languages);
    const std::string where = library.string();
    const std::string why(reason);
    if (language == "es") {
        return "Bramet no puede iniciarse: no se pudo cargar la biblioteca de la aplicación " + where + " (" + why +
               ").";
    }
    if (language == "it") {
        return "Bramet non può avviarsi: impossibile caricare la libreria dell'app " + where + " (" + why + ").";
    }
    return "Bramet cannot start: the app library " + where + " could not be loaded (" + why + ").";
}

}  // namespace bramet::runner
