/*
 * Parses addresses into parts, checks which malformed texts are refused, and builds addresses from
 * parts. Parsing is strict about scheme, host and port but lenient about path and query.
 */
#include "core/utils/uri.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

TEST(UriTest, ParsesParts) {
    // Scheme and host come back in lower case. The path keeps its escapes, and only pathSegments
    // decodes them, so \"b%20c\" becomes \"b c\".
    const auto uri = Uri::parse("HTTPS://me:pw@Example.COM:8080/a/b%20c?x=1&y#frag");
    ASSERT_TRUE(uri);
    EXPECT_EQ(uri->scheme(), "https");
    EXPECT_TRUE(uri->hasAuthority());
    EXPECT_EQ(uri->userInfo(), "me:pw");
    EXPECT_EQ(uri->host(), "example.com");
    EXPECT_EQ(uri->port(), 8080);
    EXPECT_EQ(uri->path(), "/a/b%20c");
    EXPECT_EQ(uri->query(), "x=1&y");
    EXPECT_EQ(uri->fragment(), "frag");
    EXPECT_EQ(uri->pathSegments(), (std::vector<std::string>{"a", "b c"}));
}

TEST(UriTest, Rejects) {
    const char* bad[] = {
        "1http://a.org",      // scheme must start with a letter
        ":nothing",           // empty scheme
        "http://a b.org/",    // blank in the host
        "http://a.org:x/",    // port not numeric
        "http://a.org:70000", // port out of range
        "http://[::1/",       // unclosed IP literal
        "http://a%zz.org/",   // bad escape in the host
        "http://a.org/\n",    // control character
    };
    for (const char* text : bad) {
        EXPECT_FALSE(Uri::parse(text).has_value()) << text;
    }
}

TEST(UriTest, AcceptsLenientTails) {
    // A blank or a bad escape is accepted in the path, though the same fault in the host is
    // refused. A port left empty after the colon is fine too.
    const char* good[] = {"http://a.org/a b", "http://[::1]:80/", "www.example.org/x", "mailto:me@example.org",
                          "http://a.org/%zz", "http://a.org:/x", ""};
    for (const char* text : good) {
        EXPECT_TRUE(Uri::parse(text).has_value()) << text;
    }
    EXPECT_EQ(Uri::parse("mailto:me@example.org")->hasAuthority(), false);
    EXPECT_EQ(Uri::parse("www.example.org/x")->host(), "");
}

TEST(UriTest, QueryParameters) {
    // Values are grouped by name in order of first appearance, and the empty piece between \"&&\"
    // is skipped. Decoding comes after splitting, so \"%26\" yields an ampersand without starting
    // a new parameter.
    const auto uri = Uri::parse("http://a.org/?b=1&&a=x+y&b=2&c&=z&d=%26");
    ASSERT_TRUE(uri);
    const std::vector<Uri::Parameter> expected{
        {"b", {"1", "2"}}, {"a", {"x y"}}, {"c", {""}}, {"", {"z"}}, {"d", {"&"}}};
    EXPECT_EQ(uri->queryParametersAll(), expected);
    // When a name occurs more than once, the last value wins.
    EXPECT_EQ(uri->queryParameter("b"), "2");
    EXPECT_EQ(uri->queryParameter("q"), std::nullopt);
}

TEST(UriTest, BuildEscapes) {
    // A blank becomes \"+\" in the query but \"%20\" in path and fragment. An empty value is
    // written as the bare name, without an equals sign.
    const auto built = Uri::build("https", "", "Host.org", std::nullopt, "/a b", {{"q", {"x y&z", ""}}}, "f g");
    EXPECT_EQ(built.toString(), "https://host.org/a%20b?q=x+y%26z&q#f%20g");
    EXPECT_EQ(Uri::build("http", "", "a.org", 81, "", {}, std::nullopt).toString(), "http://a.org:81");
}

}  // namespace
}  // namespace bramet
