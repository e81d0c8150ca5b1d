#include "lazy_library.hpp"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace {

std::mutex& resolveMutex() {
    static std::mutex mutex;
    return mutex;
}

// The language of the message, from the usual locale variables; English
// unless the first one set names Spanish or Italian.
std::string_view messageLanguage() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        std::string_view code(value);
        if (code.starts_with("es")) return "es";
        if (code.starts_with("it")) return "it";
        return "en";
    }
    return "en";
}

[[noreturn]] void cannotGoOn(const char* soname, const char* what) {
    const std::string_view language = messageLanguage();
    const char* format = "Bramet cannot go on: the library %s could not be loaded (%s).\n";
    if (language == "es") format = "Bramet no puede continuar: no se pudo cargar la biblioteca %s (%s).\n";
    if (language == "it") format = "Bramet non può continuare: impossibile caricare la libreria %s (%s).\n";
    std::fprintf(stderr, format, soname, what ? what : "?");
    std::fflush(stderr);
    std::abort();
}

}  // namespace

extern "C" {

void* bramet_lazy_resolve(BrametLazyLibrary* library, std::size_t index) {
    // Two threads may both reach a slot's resolver before either has filled
    // it: both get the same address, and opening is done once.
    std::lock_guard<std::mutex> lock(resolveMutex());
    if (!library->handle) {
        // Never closed: the stubs keep pointing into it.
        library->handle = dlopen(library->soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!library->handle) cannotGoOn(library->soname, dlerror());
    }
    void* address = dlsym(library->handle, library->names[index]);
    if (!address) cannotGoOn(library->soname, dlerror());
    __atomic_store_n(&library->table[index], address, __ATOMIC_RELEASE);
    return address;
}

}
