// {define} lines are read on views of their text and written without
// intermediate strings; the reference below reads and writes them as the
// token copies did. Both must agree on random lines: Unicode blanks, broken
// bytes, keywords in any case, huge and negative numbers included.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/utils/chords/chord_definitions.hpp"
#include "features/songs/domain/utils/chords/custom_chord_shape_codec.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"

namespace bramet {
namespace {

namespace define_reference {

bool isKeyword(std::string_view token, std::string_view word) {
    if (token.size() != word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = token[i] >= 'A' && token[i] <= 'Z' ? static_cast<char>(token[i] + 32) : token[i];
        if (c != word[i]) return false;
    }
    return true;
}

bool isValueToken(std::string_view token) {
    if (token.size() == 1 && (token[0] == 'x' || token[0] == 'X' || token[0] == 'n' || token[0] == 'N')) return true;
    if (!token.empty() && token[0] == '-') token.remove_prefix(1);
    if (token.empty()) return false;
    return std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The fields a define line gives, from the body after "define...:" as the
// parser finds it: its tokens copied one by one.
std::string fieldsOf(const std::string& body) {
    const auto tokens = chord_text::splitAtWhiteSpace(body);
    if (tokens.size() < 2) return "none";
    long long baseFret = 1;
    std::vector<std::string> fretTokens, fingerTokens;
    std::size_t i = 1;
    while (i < tokens.size()) {
        if (isKeyword(tokens[i], "base-fret")) {
            if (i + 1 >= tokens.size()) return "none";
            const auto value = chord_text::parseInt(tokens[i + 1]);
            if (!value || *value < 1) return "none";
            baseFret = *value;
            i += 2;
        } else if (isKeyword(tokens[i], "frets") || isKeyword(tokens[i], "fingers")) {
            const bool frets = isKeyword(tokens[i], "frets");
            auto& target = frets ? fretTokens : fingerTokens;
            if (frets) target.clear();
            ++i;
            while (i < tokens.size() && isValueToken(tokens[i])) target.push_back(tokens[i++]);
        } else {
            ++i;
        }
    }
    if (fretTokens.empty()) return "none";
    std::string out = tokens[0] + " |";
    for (const auto& token : fretTokens) {
        if (isKeyword(token, "x") || isKeyword(token, "n") || token == "-1") {
            out += " x";
            continue;
        }
        const auto value = chord_text::parseInt(token);
        if (!value) return "none";
        if (*value < 0) {
            out += " x";
        } else if (*value == 0) {
            out += " 0";
        } else {
            if (*value + baseFret - 1 > INT_MAX) return "none";
            out += " " + std::to_string(*value + baseFret - 1);
        }
    }
    out += " |";
    if (fingerTokens.size() == fretTokens.size()) {
        std::vector<int> fingers;
        for (const auto& token : fingerTokens) fingers.push_back(chord_text::parseInt(token).value_or(0));
        if (!std::all_of(fingers.begin(), fingers.end(), [](int f) { return f == 0; })) {
            for (int f : fingers) out += " " + std::to_string(f);
        }
    }
    return out;
}

std::string directiveOf(const ChordDefinition& d) {
    const int base = CustomChordShapeCodec::baseFretOf(d.frets);
    std::vector<std::string> symbols;
    for (const auto& fret : d.frets) {
        if (!fret) symbols.emplace_back("x");
        else if (*fret == 0) symbols.emplace_back("0");
        else symbols.push_back(std::to_string(*fret - base + 1));
    }
    std::string out = "{define";
    if (d.instrument) out.append("-").append(*d.instrument);
    out.append(": ").append(d.name).append(" base-fret ").append(std::to_string(base)).append(" frets ");
    for (std::size_t i = 0; i < symbols.size(); ++i) out.append(i == 0 ? "" : " ").append(symbols[i]);
    if (!d.fingers.empty()) {
        out += " fingers ";
        for (std::size_t i = 0; i < d.fingers.size(); ++i) out.append(i == 0 ? "" : " ").append(std::to_string(d.fingers[i]));
    }
    return out + "}";
}

}  // namespace define_reference

std::string fieldsOf(const std::optional<ChordDefinition>& d) {
    if (!d) return "none";
    std::string out = d->name + " |";
    for (const auto& fret : d->frets) out += fret ? " " + std::to_string(*fret) : std::string(" x");
    out += " |";
    for (int f : d->fingers) out += " " + std::to_string(f);
    return out;
}

TEST(ChordDefinitionPaths, RandomDefineLinesReadAndWriteAsTheTokenCopiesDid) {
    const std::vector<std::string> words = {
        "G", "D/F#", "Gsus4", "caf\xC3\xA9", "base-fret", "BASE-FRET", "frets", "Frets", "fingers", "FINGERS", "x",
        "X", "n", "N", "o", "-1", "-2", "0", "1", "3", "5", "12", "99999999999", "2147483647", "-", "please", "\xFF",
        "\xC3", "\xED\xA0\x80", "\xF0\x9F\x8E\xB8",
    };
    const std::vector<std::string> blanks = {" ", " ", " ", "  ", "\t", "\xC2\xA0", "\xE2\x80\x83", "\xE3\x80\x80",
                                             "\xC2\x85", "\xEF\xBB\xBF", "\x0B"};
    std::mt19937 random(105);
    std::uniform_int_distribution<std::size_t> pickWord(0, words.size() - 1);
    std::uniform_int_distribution<std::size_t> pickBlank(0, blanks.size() - 1);
    std::uniform_int_distribution<int> count(0, 14);
    int read = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string body;
        const int n = count(random);
        for (int k = 0; k < n; ++k) {
            if (k != 0) body += blanks[pickBlank(random)];
            body += words[pickWord(random)];
        }
        // The words hold no blank, so the body has no outer blanks to trim.
        const auto parsed = ChordDefinition::parse("define: " + body);
        EXPECT_EQ(fieldsOf(parsed), define_reference::fieldsOf(body)) << testing::PrintToString(body);
        if (parsed) {
            ++read;
            EXPECT_EQ(parsed->toDirective(), define_reference::directiveOf(*parsed)) << testing::PrintToString(body);
            const auto moved = parsed->shifted(3, [](std::string_view name) {
                return ChordTransposer::transposeChord(name, 3);
            });
            if (moved) EXPECT_EQ(moved->toDirective(), define_reference::directiveOf(*moved));
        }
        if (HasFailure()) return;
    }
    EXPECT_GT(read, 200);
}

// The renaming as the name pattern did it on a UTF-16 copy of the text.
std::string renamedByThePattern(std::string_view chordPro, const ChordRename& rename) {
    static const text::Regex pattern(R"(^([ \t]*\{\s*define(?:-[\w-]+)?\s*:\s*)(\S+))",
                                     text::RegexOption::caseInsensitive | text::RegexOption::multiLine);
    const auto subject = text::toUtf16(chordPro);
    return text::toUtf8(pattern.replaceAll(subject, [&](const text::RegexMatch& match) -> std::u16string {
        return std::u16string(*match.group(1)) + text::toUtf16(rename(match.str(2)));
    }));
}

// The rename marks what it was handed, so a name read one byte too long or
// short shows.
std::string marked(std::string_view name) { return "<" + std::string(name) + ">"; }

// Every code point of the Basic Multilingual Plane (and a few beyond) at
// each spot the pattern reads: the line break before the line, the blanks
// around the brace and the colon, each letter of "define" (other cases of
// the letters), the instrument's name and the chord's name.
TEST(ChordDefinitionPaths, RenamedNamesAreThoseThePatternFinds) {
    const std::vector<std::string> shapes = {
        "x@{define: G frets 3 2 0 0 0 3}", "{@define: G}", "{d@fine: G}", "{de@ine: G}", "{def@ne: G}",
        "{defi@e: G}", "{defin@: G}", "{define@: G}", "{define-@: G}", "{define-uk@: G}", "{define:@G}",
        "{define: G@ frets}", "@{define: G}", "{define:@}", "x\n{define: A}@{define: B}\n{define:\n@C}",
    };
    std::vector<char32_t> points;
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (c < 0xD800 || c > 0xDFFF) points.push_back(c);
    }
    for (const char32_t c : {0x10000, 0x1F3B8, 0x10FFFF}) points.push_back(c);
    int renamed = 0;
    for (const auto& shape : shapes) {
        const std::size_t at = shape.find('@');
        for (const char32_t c : points) {
            std::string text = shape.substr(0, at);
            text::appendUtf8(text, c);
            text += shape.substr(at + 1);
            const std::string got = ChordDefinition::renameText(text, marked);
            ASSERT_EQ(got, renamedByThePattern(text, marked)) << testing::PrintToString(text);
            if (got != text) ++renamed;
        }
    }
    EXPECT_GT(renamed, 100'000);
}

// Whole texts: every line break, Windows and old Mac line ends, blanks of
// every kind, broken bytes, names running into the next line.
TEST(ChordDefinitionPaths, RenamedTextsAreThoseOfThePattern) {
    const std::vector<std::string> pieces = {
        "{define: G base-fret 1 frets 3 2 0 0 0 3}", "  {DEFINE-Ukulele:Am7 frets 0 0 0 0}", "\t{Define : D/F#}",
        "{define:}", "{define:", "{ define :\n  Bb frets}", "{definer: C}", "{define-: C}", "x {define: C}",
        "{define: caf\xC3\xA9}", "{define: G\xFF}", "\xFF{define: G}", "{define:\xC2\xA0G}", "[G]la {key: G}",
        "{define: {G}", "{{define: G}", "", " ", "\xE2\x80\x83", "{define:G}{define:A}",
    };
    const std::vector<std::string> breaks = {"\n", "\r\n", "\r", "\xE2\x80\xA8", "\xE2\x80\xA9",
                                             "\xC2\x85", "\v", "\f", " "};
    std::mt19937 random(106);
    auto pick = [&](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    for (int round = 0; round < 20'000; ++round) {
        std::string text;
        const int lines = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < lines; ++i) text += pick(pieces) + pick(breaks);
        ASSERT_EQ(ChordDefinition::renameText(text, marked), renamedByThePattern(text, marked))
            << testing::PrintToString(text);
    }
}

}  // namespace
}  // namespace bramet
