#include "core/presentation/storage_error_texts.hpp"

namespace bramet {

namespace {

struct Sentence {
    std::string_view en, es, it;
};

std::string inLanguage(const Sentence& s, std::string_view code) {
    if (code.starts_with("es")) return std::string(s.es);
    if (code.starts_with("it")) return std::string(s.it);
    return std::string(s.en);
}

}  // namespace

std::string storageErrorMessage(StorageErrorKind kind, std::string_view languageCode) {
    switch (kind) {
        case StorageErrorKind::readOnly:
            return inLanguage({"The library folder is read-only", "La carpeta de la biblioteca es de solo lectura",
                               "La cartella della libreria è di sola lettura"},
                              languageCode);
        case StorageErrorKind::diskFull:
            return inLanguage({"The disk is full: free some space and save again",
                               "El disco está lleno: libera espacio y vuelve a guardar",
                               "Il disco è pieno: libera spazio e salva di nuovo"},
                              languageCode);
        case StorageErrorKind::newerVersion:
            return inLanguage({"This library was written by a newer version of Bramet",
                               "Esta biblioteca la escribió una versión más reciente de Bramet",
                               "Questa libreria è stata scritta da una versione più recente di Bramet"},
                              languageCode);
        case StorageErrorKind::notALibrary:
            return inLanguage({"This file is not a Bramet library", "Este archivo no es una biblioteca de Bramet",
                               "Questo file non è una libreria di Bramet"},
                              languageCode);
        case StorageErrorKind::other: break;
    }
    return {};
}

std::string userErrorText(const std::exception_ptr& error, std::string_view languageCode, std::string_view prefix) {
    std::string plain = storageErrorMessage(classifyStorageError(error), languageCode);
    if (!plain.empty()) return plain;
    return std::string(prefix) + storageErrorDetail(error);
}

}  // namespace bramet
