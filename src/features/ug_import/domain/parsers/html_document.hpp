#pragma once

// A parsed HTML page and CSS selector queries over it, for the site parsers
// of the web import (modest underneath). A document owns its nodes; a node is
// valid while its document lives. Pages are untrusted: broken markup is read
// as browsers read it, a selector that does not compile matches nothing, and
// a page no site serves as a song is refused (SitePageFormatError) instead
// of read: nested past kMaxNesting (the parser's cost grows with the square
// of the depth), or not read within its time budget. One document per thread.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct myhtml_tree_node myhtml_tree_node_t;

namespace bramet {

class HtmlDocument;

class HtmlNode {
public:
    // Lower-case tag name ("" for a text node).
    std::string tag() const;
    bool isText() const;
    // An element (not a text node, a comment or the document).
    bool isElement() const;
    // Every descendant text, in document order, as written (entities decoded);
    // a text node's own text.
    std::string text() const;
    // Every child node (texts and comments too), in document order.
    std::vector<HtmlNode> children() const;
    // The "class" attribute holds `name` as one of its blank-separated words.
    bool hasClass(std::string_view name) const;
    // The parent element, none at the top.
    std::optional<HtmlNode> parent() const;
    // The next sibling that is an element, none when there is none.
    std::optional<HtmlNode> nextElementSibling() const;
    // The texts of the element's own text children (not of its elements).
    std::vector<std::string> ownTexts() const;
    std::optional<std::string> attribute(std::string_view name) const;
    // Matching descendants in document order.
    std::vector<HtmlNode> select(std::string_view selector) const;
    std::optional<HtmlNode> first(std::string_view selector) const;

private:
    friend class HtmlDocument;
    friend std::string htmlFragmentText(std::string_view html);
    HtmlNode(const HtmlDocument* document, myhtml_tree_node_t* node) : _document(document), _node(node) {}
    const HtmlDocument* _document;
    myhtml_tree_node_t* _node;
};

class HtmlDocument {
public:
    // Song pages nest a few dozen levels; a refused page is a clear "could
    // not be read" where a parse of 200,000 levels ran for minutes.
    static constexpr std::size_t kMaxNesting = 512;
    static constexpr std::chrono::milliseconds kParseBudget{1'500};

    // Parses UTF-8 text; throws SitePageFormatError for a refused page.
    static HtmlDocument parse(std::string_view html, std::chrono::milliseconds budget = kParseBudget);
    ~HtmlDocument();
    HtmlDocument(HtmlDocument&&) noexcept;
    HtmlDocument& operator=(HtmlDocument&&) noexcept;

    std::vector<HtmlNode> select(std::string_view selector) const;
    std::optional<HtmlNode> first(std::string_view selector) const;

private:
    friend class HtmlNode;
    friend std::string htmlFragmentText(std::string_view html);
    HtmlDocument();
    std::vector<HtmlNode> selectUnder(myhtml_tree_node_t* scope, std::string_view selector) const;
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

// The text of a piece of HTML read as the content of a page's body: tags
// dropped, character references decoded, white space as written. Refuses
// as parse does.
std::string htmlFragmentText(std::string_view html);

// Whether the markup opens more than `limit` elements inside one another, as
// a browser's parser would nest them: elements that hold nothing (br, img
// …), elements closed by their next sibling (p, li, td …) and the text of
// scripts, styles and comments add no level. One pass; no tree.
bool htmlNestsDeeperThan(std::string_view html, std::size_t limit);

// Runs of white space (ECMAScript's set) made one blank, then trimmed.
std::string collapseWhiteSpace(std::string_view text);

}  // namespace bramet
