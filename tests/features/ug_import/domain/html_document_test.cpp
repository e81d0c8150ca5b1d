#include "features/ug_import/domain/parsers/html_document.hpp"

#include <gtest/gtest.h>

#include "features/ug_import/domain/models/ug_import_failure.hpp"

namespace bramet {
namespace {

std::string times(std::string_view piece, std::size_t count) {
    std::string out;
    out.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) out += piece;
    return out;
}

// Pages nested past what any song page needs are refused before their tree
// is built (200,000 levels ran for minutes); what browsers read as flat, or
// as text, is no nesting.
TEST(HtmlDocumentTest, RefusesPagesNestedPastTheLimitAndReadsTheRest) {
    struct Case {
        const char* what;
        std::string html;
        bool refused;
    };
    const Case cases[] = {
        {"200,000 nested divs", times("<div>", 200'000) + "x" + times("</div>", 200'000), true},
        {"400,000 unclosed tags", times("<b>", 400'000), true},
        {"513 levels", times("<div>", 513) + times("</div>", 513), true},
        {"512 levels", times("<div>", 512) + "x" + times("</div>", 512), false},
        {"closed siblings", times("<div><span>a</span></div>", 50'000), false},
        {"line breaks and images", times("a<br>b<img src=x><hr>", 5'000), false},
        {"paragraphs and items left open", "<ul>" + times("<li><p>x", 5'000) + "</ul>", false},
        {"self-closed elements", times("<div/>", 5'000), false},
        {"tags inside a script, a comment and a quoted value",
         "<script>" + times("<div>", 5'000) + "</script><!--" + times("<div>", 5'000) + "--><a title=\"" +
             times("<div>", 5'000) + "\">x</a>",
         false},
    };
    for (const auto& c : cases) {
        bool refused = false;
        try {
            (void)HtmlDocument::parse(c.html);
        } catch (const SitePageFormatError&) {
            refused = true;
        }
        EXPECT_EQ(refused, c.refused) << c.what;
    }
}

TEST(HtmlDocumentTest, AParseOverItsBudgetIsRefused) {
    const std::string page = "<html><body>" + times("<div class=\"row\"><span>la la</span></div>", 20'000) + "</body></html>";
    EXPECT_THROW((void)HtmlDocument::parse(page, std::chrono::milliseconds(0)), SitePageFormatError);
    EXPECT_EQ(HtmlDocument::parse(page).select("div.row").size(), 20'000u);
}

// A page is read in pieces: a character cut between two of them is read whole.
TEST(HtmlDocumentTest, TextAcrossTheParsersPiecesIsReadWhole) {
    std::string page = "<html><body><pre>";
    while (page.size() < 64 * 1024 - 1) page += 'a';
    page += "è";  // its two bytes straddle the first piece's end
    page += times("ü", 40'000) + "</pre></body></html>";
    const auto text = HtmlDocument::parse(page).first("pre")->text();
    EXPECT_NE(text.find("aè" + times("ü", 40'000)), std::string::npos);
}

}  // namespace
}  // namespace bramet
