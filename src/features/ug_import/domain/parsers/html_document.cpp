/*
 * Wraps the MyHTML parser and the Modest selector engine so the site parsers can query a page
 * without touching C handles. Parsing first estimates the nesting from the raw tags, then feeds
 * the page to the tree in pieces under a time budget, and last sets up the selector engine that
 * later queries share. HtmlNode is a light view, a document pointer and a tree node, and stays
 * usable just as long as its HtmlDocument lives and stays in place. Lookups of one tag or id take
 * a direct walk; other selectors go through the engine.
 */
#include "features/ug_import/domain/parsers/html_document.hpp"

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>

#include <modest/finder/finder.h>
#include <mycss/mycss.h>
#include <mycss/selectors/init.h>
#include <mycss/selectors/list.h>
#include <myhtml/myhtml.h>
#include <myhtml/tree.h>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/ug_import/domain/models/ug_import_failure.hpp"

namespace bramet {

// Owns the C handles. Each is null until created, so a document given up halfway through parsing
// frees what it has and no more. They are freed in reverse order of creation: the entry was set up
// with css and the tree with html, so those two outlive what was built on them.
struct HtmlDocument::Impl {
    myhtml_t* html = nullptr;
    myhtml_tree_t* tree = nullptr;
    mycss_t* css = nullptr;
    mycss_entry_t* entry = nullptr;
    modest_finder_t* finder = nullptr;

    ~Impl() {
        if (finder) modest_finder_destroy(finder, true);
        if (entry) mycss_entry_destroy(entry, true);
        if (css) mycss_destroy(css, true);
        if (tree) myhtml_tree_destroy(tree);
        if (html) myhtml_destroy(html);
    }
};

HtmlDocument::HtmlDocument() : _impl(std::make_unique<Impl>()) {}
HtmlDocument::~HtmlDocument() = default;
// Nodes hold the address of the document they came from. Move a document before taking nodes from
// it; nodes taken earlier would still point at the emptied one.
HtmlDocument::HtmlDocument(HtmlDocument&&) noexcept = default;
HtmlDocument& HtmlDocument::operator=(HtmlDocument&&) noexcept = default;

namespace {

bool htmlNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == ':' ||
           c == '_';
}

bool htmlLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Elements that never hold others, and those a sibling of theirs closes:
// neither makes the tree deeper however many follow one another.
bool htmlAddsNoLevel(std::string_view name) {
    static constexpr std::string_view kFlat[] = {
        "area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "img", "input", "keygen",
        "link", "meta", "param", "source", "track", "wbr", "p", "li", "dt", "dd", "option", "optgroup", "tr",
        "td", "th", "tbody", "thead", "tfoot", "colgroup", "caption", "rb", "rt", "rtc", "rp", "html", "head",
        "body"};
    for (auto flat : kFlat) {
        if (name == flat) return true;
    }
    return false;
}

// Elements whose content is text up to their own end tag.
bool htmlHoldsRawText(std::string_view name) {
    static constexpr std::string_view kRaw[] = {"script", "style", "textarea", "title", "xmp", "iframe",
                                                "noembed", "noframes", "plaintext"};
    for (auto raw : kRaw) {
        if (name == raw) return true;
    }
    return false;
}

}  // namespace

// Scans the raw text without building a tree and stops as soon as the count passes the limit. With
// limit 1, "<div><p><b>" gives 1 for the div, nothing for the p and 2 for the b, so the answer is
// true. Text that ends inside a comment or declaration ends the scan with false.
bool htmlNestsDeeperThan(std::string_view html, std::size_t limit) {
    std::size_t depth = 0;
    std::size_t i = 0;
    const std::size_t n = html.size();
    std::string name;
    while (i < n) {
        const std::size_t lt = html.find('<', i);
        if (lt == std::string_view::npos || lt + 1 >= n) break;
        i = lt + 1;
        const char c = html[i];
        if (html.compare(lt, 4, "<!--") == 0) {
            const std::size_t end = html.find("-->", lt + 4);
            if (end == std::string_view::npos) break;
            i = end + 3;
            continue;
        }
        if (c == '!' || c == '?') {
            const std::size_t end = html.find('>', i);
            if (end == std::string_view::npos) break;
            i = end + 1;
            continue;
        }
        const bool closing = c == '/';
        if (closing) ++i;
        // The position is already past the "<", so the search goes on from the next character: "a
        // < b" opens nothing.
        if (i >= n || !htmlLetter(html[i])) continue;  // a bare "<" in text
        name.clear();
        while (i < n && htmlNameChar(html[i])) name += static_cast<char>(std::tolower(static_cast<unsigned char>(html[i++])));
        // To the tag's end, past quoted attribute values (they may hold ">").
        char quote = 0;
        // The last character of the tag outside quotes and blanks. For <a href="x/"> it is "=", so
        // a slash inside a quoted value isn't taken for the tag's own.
        char last = 0;
        while (i < n) {
            const char d = html[i++];
            if (quote) {
                if (d == quote) quote = 0;
            } else if (d == '"' || d == '\'') {
                quote = d;
            } else if (d == '>') {
                break;
            } else if (d != ' ' && d != '\t' && d != '\n' && d != '\r') {
                last = d;
            }
        }
        if (closing) {
            if (!htmlAddsNoLevel(name) && depth > 0) --depth;
            continue;
        }
        if (htmlHoldsRawText(name)) {
            // Its text up to "</name" holds no elements.
            std::size_t end = i;
            for (;;) {
                end = html.find("</", end);
                // Without its end tag the element's text runs to the end of the page, so no
                // further elements can follow.
                if (end == std::string_view::npos) return false;
                // Near the page's end the cut may be shorter than the name; the size test then
                // rules it out before characters are compared.
                std::string_view after = html.substr(end + 2, name.size());
                bool same = after.size() == name.size();
                for (std::size_t k = 0; same && k < after.size(); ++k) {
                    same = std::tolower(static_cast<unsigned char>(after[k])) == name[k];
                }
                if (same) break;
                end += 2;
            }
            i = end;
            continue;
        }
        if (last == '/' || htmlAddsNoLevel(name)) continue;
        if (++depth > limit) return true;
    }
    return false;
}

HtmlDocument HtmlDocument::parse(std::string_view html, std::chrono::milliseconds budget) {
    // The clock starts before the nesting scan, so the scan's time counts against the budget as
    // well.
    const auto started = std::chrono::steady_clock::now();
    if (htmlNestsDeeperThan(html, kMaxNesting)) {
        throw SitePageFormatError("page refused: elements nested deeper than " + std::to_string(kMaxNesting));
    }
    // A throw further down destroys this local document, and with it the handles created so far.
    HtmlDocument document;
    Impl& impl = *document._impl;
    // One thread and no queue of its own: the caller's worker does the parsing.
    impl.html = myhtml_create();
    myhtml_init(impl.html, MyHTML_OPTIONS_PARSE_MODE_SINGLE, 1, 0);
    impl.tree = myhtml_tree_create();
    myhtml_tree_init(impl.tree, impl.html);
    myhtml_encoding_set(impl.tree, MyENCODING_UTF_8);
    // In pieces, so a page the depth check let through that still costs out
    // of measure is given up within its budget.
    constexpr std::size_t kPiece = 64 * 1024;
    // For an empty page the loop below would feed nothing, so an empty string is parsed instead.
    if (html.empty()) {
        myhtml_parse(impl.tree, MyENCODING_UTF_8, "", 0);
    } else {
        for (std::size_t at = 0; at < html.size(); at += kPiece) {
            // The clock is read between pieces: a page of 200 KiB goes in as 64, 64, 64 and 8 KiB,
            // with a check ahead of each.
            if (std::chrono::steady_clock::now() - started > budget) {
                throw SitePageFormatError("page refused: not read within " + std::to_string(budget.count()) + " ms");
            }
            myhtml_parse_chunk(impl.tree, html.data() + at, std::min(kPiece, html.size() - at));
        }
        // Tells the parser that no more input follows, so it can close what is still open; the
        // tree must not be queried before this.
        myhtml_parse_chunk_end(impl.tree);
    }
    impl.css = mycss_create();
    mycss_init(impl.css);
    impl.entry = mycss_entry_create();
    mycss_entry_init(impl.css, impl.entry);
    impl.finder = modest_finder_create_simple();
    return document;
}

// Serves both the document-wide and the node-wide queries. A selector the engine can't read gives
// an empty list, the same as no match, so a typing mistake in a selector shows up as missing
// elements and not as an error.
std::vector<HtmlNode> HtmlDocument::selectUnder(myhtml_tree_node_t* scope, std::string_view selector) const {
    std::vector<HtmlNode> out;
    if (scope == nullptr) return out;
    mystatus_t status = 0;
    mycss_selectors_t* selectors = mycss_entry_selectors(_impl->entry);
    mycss_selectors_list_t* list =
        mycss_selectors_parse(selectors, MyENCODING_UTF_8, selector.data(), selector.size(), &status);
    if (list == nullptr) return out;
    if (list->flags & MyCSS_SELECTORS_FLAGS_SELECTOR_BAD) {
        mycss_selectors_list_destroy(selectors, list, true);
        return out;
    }
    myhtml_collection_t* found = nullptr;
    modest_finder_by_selectors_list(_impl->finder, scope, list, &found);
    if (found != nullptr) {
        out.reserve(found->length);
        for (size_t i = 0; i < found->length; ++i) {
            // The scope itself is left out, so a query on a node yields its descendants alone.
            if (found->list[i] != scope) out.push_back(HtmlNode(this, found->list[i]));
        }
        // Frees just the list of matches. The nodes belong to the tree, so the HtmlNode values
        // made from them stay valid.
        myhtml_collection_destroy(found);
    }
    mycss_selectors_list_destroy(selectors, list, true);
    return out;
}

std::vector<HtmlNode> HtmlDocument::select(std::string_view selector) const {
    return selectUnder(myhtml_tree_get_document(_impl->tree), selector);
}

namespace {

// A selector that is one tag name ("pre") or one id ("#post-title"): the
// parsers' lookups of a single element, answered by a walk that stops at the
// first match instead of collecting every match of the page.
bool isPlainName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        const bool word = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!word) return false;
    }
    return true;
}

// Visits nodes in document order without a stack: down to the first child, else on to the next
// sibling, else up until an ancestor has one. Reaching the root again means nothing matched.
myhtml_tree_node_t* firstInOrder(myhtml_tree_node_t* root, std::string_view selector) {
    const bool byId = selector.starts_with('#');
    const std::string_view name = byId ? selector.substr(1) : selector;
    myhtml_tree_node_t* node = myhtml_node_child(root);
    while (node != nullptr) {
        const myhtml_tag_id_t tag = myhtml_node_tag_id(node);
        if (tag != MyHTML_TAG__TEXT && tag != MyHTML_TAG__COMMENT) {
            if (byId) {
                myhtml_tree_attr_t* attr = myhtml_attribute_by_key(node, "id", 2);
                size_t length = 0;
                const char* value = attr ? myhtml_attribute_value(attr, &length) : nullptr;
                if (value && std::string_view(value, length) == name) return node;
            } else {
                size_t length = 0;
                const char* tagName = myhtml_tag_name_by_id(node->tree, tag, &length);
                // The tag name is lowered for the comparison; the wanted name already is lower
                // case, as isPlainName lets no capitals through.
                if (tagName && text::asciiLower(std::string_view(tagName, length)) == name) return node;
            }
        }
        if (myhtml_tree_node_t* child = myhtml_node_child(node)) {
            node = child;
            continue;
        }
        while (node != nullptr && node != root && myhtml_node_next(node) == nullptr) node = myhtml_node_parent(node);
        if (node == nullptr || node == root) break;
        node = myhtml_node_next(node);
    }
    return nullptr;
}

}  // namespace

std::optional<HtmlNode> HtmlDocument::first(std::string_view selector) const {
    if (isPlainName(selector.starts_with('#') ? selector.substr(1) : selector)) {
        myhtml_tree_node_t* found = firstInOrder(myhtml_tree_get_document(_impl->tree), selector);
        if (found == nullptr) return std::nullopt;
        return HtmlNode(this, found);
    }
    // The engine has no early stop here: it collects the matches of the whole page and the first
    // is taken.
    auto all = select(selector);
    if (all.empty()) return std::nullopt;
    return all.front();
}

std::string HtmlNode::tag() const {
    if (myhtml_node_tag_id(_node) == MyHTML_TAG__TEXT) return {};
    size_t length = 0;
    const char* name = myhtml_tag_name_by_id(_node->tree, myhtml_node_tag_id(_node), &length);
    return name ? text::asciiLower(std::string_view(name, length)) : std::string();
}

bool HtmlNode::isText() const { return myhtml_node_tag_id(_node) == MyHTML_TAG__TEXT; }

bool HtmlNode::isElement() const {
    const myhtml_tag_id_t tag = myhtml_node_tag_id(_node);
    return tag != MyHTML_TAG__TEXT && tag != MyHTML_TAG__COMMENT && tag != MyHTML_TAG__UNDEF &&
           tag != MyHTML_TAG__DOCTYPE;
}

std::vector<HtmlNode> HtmlNode::children() const {
    std::vector<HtmlNode> out;
    for (auto* child = myhtml_node_child(_node); child != nullptr; child = myhtml_node_next(child)) {
        out.push_back(HtmlNode(_document, child));
    }
    return out;
}

// Compares whole class names, case included: "sheet-line kind-tab" has "kind-tab" but not "kind".
// An empty name matches nothing.
bool HtmlNode::hasClass(std::string_view name) const {
    const auto classes = attribute("class");
    if (!classes || name.empty()) return false;
    std::size_t at = 0;
    const std::string& all = *classes;
    while (at < all.size()) {
        while (at < all.size() && text::isWhiteSpace(static_cast<unsigned char>(all[at]))) ++at;
        std::size_t end = at;
        while (end < all.size() && !text::isWhiteSpace(static_cast<unsigned char>(all[end]))) ++end;
        if (std::string_view(all).substr(at, end - at) == name) return true;
        at = end;
    }
    return false;
}

std::optional<HtmlNode> HtmlNode::parent() const {
    myhtml_tree_node_t* up = myhtml_node_parent(_node);
    // The document node above the root element isn't handed out, so climbing by parent ends at the
    // root element.
    if (up == nullptr || up == myhtml_tree_get_document(_node->tree)) return std::nullopt;
    return HtmlNode(_document, up);
}

std::optional<HtmlNode> HtmlNode::nextElementSibling() const {
    // Text and comments between two elements are skipped, so line feeds in the markup don't hide
    // the next element.
    for (auto* next = myhtml_node_next(_node); next != nullptr; next = myhtml_node_next(next)) {
        if (HtmlNode(_document, next).isElement()) return HtmlNode(_document, next);
    }
    return std::nullopt;
}

// Joins the texts below the node in document order with nothing between them: "<b>a</b><i>b</i>"
// reads "ab". Line breaks made by tags are therefore lost, and callers that need them put line
// feeds in beforehand.
std::string HtmlNode::text() const {
    std::string out;
    if (isText()) {
        size_t length = 0;
        if (const char* t = myhtml_node_text(_node, &length)) out.append(t, length);
        return out;
    }
    // Iterative walk: a hostile page may nest deeper than the stack allows.
    myhtml_tree_node_t* node = myhtml_node_child(_node);
    while (node != nullptr) {
        if (myhtml_node_tag_id(node) == MyHTML_TAG__TEXT) {
            size_t length = 0;
            if (const char* t = myhtml_node_text(node, &length)) out.append(t, length);
        }
        if (myhtml_tree_node_t* child = myhtml_node_child(node)) {
            node = child;
            continue;
        }
        while (node != nullptr && node != _node && myhtml_node_next(node) == nullptr) node = myhtml_node_parent(node);
        // Back at the starting node the walk is over; going on to its sibling would add text from
        // outside it.
        if (node == nullptr || node == _node) break;
        node = myhtml_node_next(node);
    }
    return out;
}

// Gives the texts directly inside the node, one entry per text node, and leaves out those of
// nested elements. Callers use it to read a title without the label nested beside it.
std::vector<std::string> HtmlNode::ownTexts() const {
    std::vector<std::string> out;
    for (auto* child = myhtml_node_child(_node); child != nullptr; child = myhtml_node_next(child)) {
        if (myhtml_node_tag_id(child) != MyHTML_TAG__TEXT) continue;
        size_t length = 0;
        const char* t = myhtml_node_text(child, &length);
        out.emplace_back(t ? std::string(t, length) : std::string());
    }
    return out;
}

// No value means the attribute is absent; an attribute written without a value gives an empty
// string.
std::optional<std::string> HtmlNode::attribute(std::string_view name) const {
    myhtml_tree_attr_t* attr = myhtml_attribute_by_key(_node, name.data(), name.size());
    if (attr == nullptr) return std::nullopt;
    size_t length = 0;
    const char* value = myhtml_attribute_value(attr, &length);
    return value ? std::string(value, length) : std::string();
}

std::vector<HtmlNode> HtmlNode::select(std::string_view selector) const {
    return _document->selectUnder(_node, selector);
}

std::optional<HtmlNode> HtmlNode::first(std::string_view selector) const {
    auto all = select(selector);
    if (all.empty()) return std::nullopt;
    return all.front();
}

// Each call builds and drops a full document, so the nesting limit and the time budget hold for
// fragments too, and it can throw SitePageFormatError. The text is copied out before the document
// goes.
std::string htmlFragmentText(std::string_view html) {
    // Behind an opening body tag, leading white space is body text, not the
    // space the parser drops before a page's head.
    std::string page = "<body>";
    page.append(html);
    const HtmlDocument document = HtmlDocument::parse(page);
    myhtml_tree_node_t* body = myhtml_tree_get_node_body(document._impl->tree);
    if (body == nullptr) return {};
    return HtmlNode(&document, body).text();
}

// Runs of white space become one blank and the edges are trimmed, so a heading wrapped over two
// lines of markup reads as one line.
std::string collapseWhiteSpace(std::string_view value) {
    static const text::Regex kRuns(R"(\s+)");
    return text::trim(kRuns.replaceAll(value, " "));
}

}  // namespace bramet
