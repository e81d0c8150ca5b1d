/*
 * Copies the viewer settings record and turns it into a hash, text or JSON and back. Reading
 * starts from a default record and walks its fields by name, so a field is replaced only when the
 * JSON holds a value of a fitting type. Two read helpers do that type check, one for plain members
 * and one for optional ones, and a bad member costs only itself.
 */
#include "features/viewer/presentation/providers/viewer_settings.hpp"

#include "core/utils/record_ops.hpp"

namespace bramet {

namespace {

// Leaves out untouched on a type mismatch, which is how a default survives. An int needs a JSON
// integer, so 2.0 is refused, while a double also takes 18 and reads 18.0. An enum name that
// matches no member is ignored too.
template <typename T>
void readValue(const nlohmann::json& v, T& out) {
    if constexpr (std::is_same_v<T, bool>) {
        if (v.is_boolean()) out = v.get<bool>();
    } else if constexpr (std::is_same_v<T, int>) {
        if (v.is_number_integer()) out = v.get<int>();
    } else if constexpr (std::is_same_v<T, double>) {
        if (v.is_number()) out = v.get<double>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (v.is_string()) out = v.get<std::string>();
    } else if constexpr (std::is_enum_v<T>) {
        if (v.is_string()) {
            if (auto member = enumFromName<T>(v.get<std::string>())) out = *member;
        }
    }
}

template <typename T>
void readOptional(const nlohmann::json& v, std::optional<T>& out) {
    if (v.is_null()) {
        out.reset();
        return;
    }
    // readValue can't report whether it stored anything, so the type is tested first; otherwise a
    // mistyped member would come out as an engaged zero or empty value.
    T value{};
    bool read = false;
    if constexpr (std::is_same_v<T, bool>) read = v.is_boolean();
    else if constexpr (std::is_same_v<T, int>) read = v.is_number_integer();
    else if constexpr (std::is_same_v<T, double>) read = v.is_number();
    else if constexpr (std::is_same_v<T, std::string>) read = v.is_string();
    else if constexpr (std::is_enum_v<T>) read = v.is_string() && enumFromName<T>(v.get<std::string>());
    if (!read) return;
    readValue(v, value);
    out = value;
}

template <typename T>
struct IsOpt : std::false_type {};
template <typename T>
struct IsOpt<std::optional<T>> : std::true_type {};

}  // namespace

ViewerSettings ViewerSettings::copyWith(const Changes& c) const {
    // A member left out of this list would fall back to its initialiser on each copy, so a new
    // field has to be added here too, in declaration order.
    return {
        .fontSize = c.fontSize.apply(fontSize),
        .transposeOffset = c.transposeOffset.apply(transposeOffset),
        .showChords = c.showChords.apply(showChords),
        .preferredAccidentals = c.preferredAccidentals.apply(preferredAccidentals),
        .chordNotation = c.chordNotation.apply(chordNotation),
        .instrumentMode = c.instrumentMode.apply(instrumentMode),
        .capo = c.capo.apply(capo),
        .autoscrollSpeed = c.autoscrollSpeed.apply(autoscrollSpeed),
        .bpm = c.bpm.apply(bpm),
        .showSectionHeaders = c.showSectionHeaders.apply(showSectionHeaders),
        .showChorusBar = c.showChorusBar.apply(showChorusBar),
        .showMetadata = c.showMetadata.apply(showMetadata),
        .showChordDiagrams = c.showChordDiagrams.apply(showChordDiagrams),
        .pinChordDiagrams = c.pinChordDiagrams.apply(pinChordDiagrams),
        .fitToScreen = c.fitToScreen.apply(fitToScreen),
        .pdfContinuous = c.pdfContinuous.apply(pdfContinuous),
        .fittedFontSize = c.fittedFontSize.apply(fittedFontSize),
        .fitOverflows = c.fitOverflows.apply(fitOverflows),
        .chordDiagramsClosed = c.chordDiagramsClosed.apply(chordDiagramsClosed),
        .degrees = c.degrees.apply(degrees),
        .degreesOwn = c.degreesOwn.apply(degreesOwn),
        .nashvilleMinor = c.nashvilleMinor.apply(nashvilleMinor),
        .nashvilleKey = c.nashvilleKey.apply(nashvilleKey),
    };
}

std::size_t ViewerSettings::hash() const { return fieldsHash(*this); }

std::string ViewerSettings::toString() const { return fieldsText("ViewerSettings", *this); }

nlohmann::json ViewerSettings::toJson() const { return fieldsJson(*this); }

ViewerSettings ViewerSettings::fromJson(const nlohmann::json& json) {
    ViewerSettings result;
    if (!json.is_object()) return result;
    auto visit = [&json](std::string_view name, auto& field) {
        auto it = json.find(std::string(name));
        if (it == json.end()) return;
        using T = std::remove_cvref_t<decltype(field)>;
        // An optional passed to readValue would match none of its branches and never be read,
        // hence the separate path.
        if constexpr (IsOpt<T>::value) {
            readOptional(*it, field);
        } else {
            readValue(*it, field);
        }
    };
    fields(result, visit);
    return result;
}

}  // namespace bramet
