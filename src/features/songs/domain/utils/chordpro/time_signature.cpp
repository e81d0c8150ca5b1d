/*
 * Checks time signatures and derives the metronome beats of a bar from them. Both public functions
 * go through readSignature, so they accept the same input, but metronomeBeatsOf also gives none
 * for some long bars that normalizeTimeSignature allows.
 */
#include "features/songs/domain/utils/chordpro/time_signature.hpp"


#include "core/text/regex.hpp"
#include "core/text/text.hpp"

namespace bramet {

namespace {

struct Signature {
    int numerator;
    int denominator;
};

std::optional<Signature> readSignature(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    static const text::Regex kSignature(R"(^(\d{1,2})\s*/\s*(\d{1,2})$)");
    // Copied into a string because the trimmed view points into a temporary that ends with this
    // statement.
    const std::u16string subject(text::trim(std::u16string_view(text::toUtf16(*text))));
    const auto m = kSignature.matchAt(subject);
    if (!m) return std::nullopt;
    // Two digits at most reach this, so the value can't overflow.
    auto number = [](std::u16string_view digits) {
        int value = 0;
        for (char16_t c : digits) value = value * 10 + (c - u'0');
        return value;
    };
    const Signature s{number(*m->group(1)), number(*m->group(2))};
    if (s.numerator < 1 || s.numerator > 32) return std::nullopt;
    switch (s.denominator) {
        case 1: case 2: case 4: case 8: case 16: case 32:
            return s;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> normalizeTimeSignature(std::optional<std::string_view> text) {
    const auto s = readSignature(text);
    if (!s) return std::nullopt;
    return std::to_string(s->numerator) + "/" + std::to_string(s->denominator);
}

std::optional<std::vector<double>> metronomeBeatsOf(std::optional<std::string_view> text) {
    const auto s = readSignature(text);
    if (!s) return std::nullopt;
    const int n = s->numerator;
    if (s->denominator == 8 && n > 3) {
        // Tested before the limit of 12, so 15/8 still gives five beats. 3/8 skips this branch and
        // gets three.
        if (n % 3 == 0) return std::vector<double>(static_cast<std::size_t>(n / 3), 1.0);
        if (n > 12) return std::nullopt;
        if (n % 2 == 0) return std::vector<double>(static_cast<std::size_t>(n / 2), 1.0);
        // 7/8 gives 1, 1, 1.5: two pairs of eighths and a closing group of three.
        std::vector<double> beats(static_cast<std::size_t>((n - 3) / 2), 1.0);
        beats.push_back(1.5);
        return beats;
    }
    if (n > 12) return std::nullopt;
    return std::vector<double>(static_cast<std::size_t>(n), 1.0);
}

}  // namespace bramet
