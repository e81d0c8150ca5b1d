#include "features/print/data/services/booklet_pdf_pages.hpp"

#include <qpdf/qpdf-c.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

#include "core/logging/app_logger.hpp"

namespace bramet {

namespace {

// One qpdf document, cleaned up however the scope is left.
class QpdfDocument {
public:
    QpdfDocument() : _data(qpdf_init()) {
        // Errors are read here and reported by the caller, never printed.
        qpdf_silence_errors(_data);
        qpdf_set_suppress_warnings(_data, QPDF_TRUE);
    }
    ~QpdfDocument() { qpdf_cleanup(&_data); }
    QpdfDocument(const QpdfDocument&) = delete;
    QpdfDocument& operator=(const QpdfDocument&) = delete;

    qpdf_data get() const { return _data; }

    // The last error's text, and clears it.
    std::string error() {
        if (!qpdf_has_error(_data)) return "unknown error";
        qpdf_error e = qpdf_get_error(_data);
        return e ? qpdf_get_error_full_text(_data, e) : "unknown error";
    }

    bool failed(QPDF_ERROR_CODE code) const { return (code & QPDF_ERRORS) != 0; }

private:
    qpdf_data _data;
};

// Puts the score's first `n` pages in place of the placeholders from `at`.
// Each page goes in before its placeholder; the placeholders leave only once
// every page is in, and on a failure the pages already in leave again, so a
// score whose pages cannot be copied leaves its placeholders blank.
bool copyScorePages(QpdfDocument& booklet, QpdfDocument& score, int at, int n) {
    std::vector<qpdf_oh> placeholders;
    for (int k = 0; k < n; ++k) placeholders.push_back(qpdf_get_page_n(booklet.get(), static_cast<size_t>(at + k)));
    std::vector<qpdf_oh> added;
    bool copied = true;
    for (int k = 0; k < n && copied; ++k) {
        qpdf_oh page = qpdf_get_page_n(score.get(), static_cast<size_t>(k));
        copied = !booklet.failed(qpdf_add_page_at(booklet.get(), score.get(), page, QPDF_TRUE, placeholders[k]));
        // The new page stands where the placeholder stood: after the pages
        // and placeholders before it.
        if (copied) added.push_back(qpdf_get_page_n(booklet.get(), static_cast<size_t>(at + 2 * k)));
    }
    const std::vector<qpdf_oh>& leaving = copied ? placeholders : added;
    for (qpdf_oh page : leaving) {
        if (booklet.failed(qpdf_remove_page(booklet.get(), page))) {
            throw std::runtime_error("booklet pages not restored: " + booklet.error());
        }
    }
    return copied;
}

}  // namespace

std::optional<int> BookletPdfPages::countPages(const std::string& path) {
    QpdfDocument doc;
    if (doc.failed(qpdf_read(doc.get(), path.c_str(), nullptr))) {
        AppLogger::warning("A PDF score could not be read for printing: " + doc.error(), "Print");
        return std::nullopt;
    }
    const int pages = qpdf_get_num_pages(doc.get());
    if (pages < 0) {
        AppLogger::warning("A PDF score's pages could not be read for printing: " + doc.error(), "Print");
        return std::nullopt;
    }
    return pages;
}

MergedBooklet BookletPdfPages::insert(const std::string& bookletBytes, const std::vector<BookletPdfInsert>& inserts) {
    if (inserts.empty()) return {bookletBytes, {}};
    QpdfDocument booklet;
    const std::string source = "bramet-booklet-" + std::to_string(std::hash<std::string>{}(bookletBytes));
    if (booklet.failed(qpdf_read_memory(booklet.get(), source.c_str(), bookletBytes.data(), bookletBytes.size(),
                                        nullptr)))
        throw std::runtime_error("booklet not readable: " + booklet.error());
    const int bookletPages = qpdf_get_num_pages(booklet.get());
    if (bookletPages < 0) throw std::runtime_error("booklet pages not readable: " + booklet.error());

    MergedBooklet merged;
    // Each score stays open until the booklet is written: copied pages are read from it then.
    std::vector<std::unique_ptr<QpdfDocument>> scores;
    for (const auto& insert : inserts) {
        auto score = std::make_unique<QpdfDocument>();
        if (score->failed(qpdf_read(score->get(), insert.path.c_str(), nullptr))) {
            AppLogger::warning("A PDF score was left out of the booklet: " + score->error(), "Print");
            merged.leftOut.push_back(insert.path);
            continue;
        }
        const int available = qpdf_get_num_pages(score->get());
        if (available < 0) {
            AppLogger::warning("A PDF score was left out of the booklet: " + score->error(), "Print");
            merged.leftOut.push_back(insert.path);
            continue;
        }
        // A file that shrank since it was counted leaves its last placeholders
        // blank; an insert past the booklet's end copies nothing.
        const int room = std::max(0, std::min(available, bookletPages - insert.at));
        const int n = insert.at < 0 ? 0 : std::clamp(insert.pageCount, 0, room);
        if (!copyScorePages(booklet, *score, insert.at, n)) {
            AppLogger::warning("A PDF score's pages could not be copied into the booklet: " + booklet.error(), "Print");
            merged.leftOut.push_back(insert.path);
        }
        // Open until the write even when left out: what was copied and taken
        // out again may still point into it.
        scores.push_back(std::move(score));
    }

    if (booklet.failed(qpdf_init_write_memory(booklet.get())) || booklet.failed(qpdf_write(booklet.get())))
        throw std::runtime_error("booklet not written: " + booklet.error());
    merged.bytes.assign(reinterpret_cast<const char*>(qpdf_get_buffer(booklet.get())),
                        qpdf_get_buffer_length(booklet.get()));
    return merged;
}

}  // namespace bramet
