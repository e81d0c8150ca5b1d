/*
 * Checks which addresses the embedded Ultimate Guitar browser may open and which user agent it
 * presents. The address rule takes https on the site and its subdomains, plus one origin that can
 * be given when the policy is built; the user agent is a fixed desktop text into which the
 * platform's Chrome version is put when there is one.
 */
#include "features/ug_import/data/services/ug_web_view_security_policy.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

TEST(UgWebViewSecurityPolicy, OnlyHttpsOnTheSiteAndItsSubdomains) {
    struct Case { std::optional<std::string> uri; bool allowed; };
    // Host case is ignored and an explicit 443 equals the https default, while 8443 is refused. A
    // subdomain needs a dot before the site's name, so notultimate-guitar.com fails, and the name
    // must end the host, so ultimate-guitar.com.evil.org fails too. A missing address or an empty
    // host is also refused.
    const Case cases[] = {
        {std::nullopt, false},
        {"https://www.ultimate-guitar.com/search.php?value=x", true},
        {"https://ultimate-guitar.com/", true},
        {"https://TABS.Ultimate-Guitar.com:443/tab/1", true},
        {"http://tabs.ultimate-guitar.com/tab/1", false},
        {"ftp://tabs.ultimate-guitar.com/tab/1", false},
        {"https://user@tabs.ultimate-guitar.com/tab/1", false},
        {"https://tabs.ultimate-guitar.com:8443/tab/1", false},
        {"https://notultimate-guitar.com/", false},
        {"https://ultimate-guitar.com.evil.org/", false},
        {"https:///path", false},
        {"not an address", false},
    };
    const UgWebViewSecurityPolicy policy;
    for (const auto& c : cases) EXPECT_EQ(policy.allowsUri(c.uri), c.allowed) << c.uri.value_or("(none)");
}

TEST(UgWebViewSecurityPolicy, AConfiguredOriginIsAllowedAsWritten) {
    // The configured origin is added to the site rule and doesn't replace it. It has to match in
    // scheme, host and port, and a user name is still refused. The static check knows nothing of
    // it.
    const UgWebViewSecurityPolicy policy(std::string("http://127.0.0.1:4810"));
    EXPECT_TRUE(policy.allowsUri(std::string("http://127.0.0.1:4810/tab/1")));
    EXPECT_FALSE(policy.allowsUri(std::string("http://127.0.0.1:4811/tab/1")));
    EXPECT_FALSE(policy.allowsUri(std::string("http://x@127.0.0.1:4810/tab/1")));
    EXPECT_TRUE(policy.allowsUri(std::string("https://tabs.ultimate-guitar.com/tab/1")));
    EXPECT_FALSE(UgWebViewSecurityPolicy::allowsSiteUri(std::string("http://127.0.0.1:4810/tab/1")));
}

TEST(UgWebViewSecurityPolicy, DesktopUserAgentKeepsThePlatformChromeVersion) {
    EXPECT_EQ(UgWebViewSecurityPolicy::desktopUserAgent(std::nullopt),
              "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/151.0.0.0 Safari/537.36");
    // This text has no Chrome part, so the default version is used, as it is when there is no text
    // at all.
    EXPECT_EQ(UgWebViewSecurityPolicy::desktopUserAgent(std::string("Mozilla/5.0 AppleWebKit/605.1.15 Safari/605.1.15")),
              "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/151.0.0.0 Safari/537.36");
    // All four parts of the version are kept, up to the blank. The rest of the text, "Mobile"
    // included, is dropped.
    EXPECT_EQ(UgWebViewSecurityPolicy::desktopUserAgent(std::string("X Chrome/120.0.6099.109 Mobile")),
              "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.6099.109 Safari/537.36");
}

}  // namespace
}  // namespace bramet
