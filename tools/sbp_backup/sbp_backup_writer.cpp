/*
 * Builds zip archives by hand, byte by byte, together with the data file, hash and PDF that go
 * into a backup. zipParts does the layout and returns entries and directory apart; zipStored joins
 * them in memory, while writeZipWithGap puts them into a file with a hole between. backup() chains
 * the pieces: it hashes the data file text, lists the entries and passes them to zipStored.
 * Nothing is shared between calls.
 */
#include "sbp_backup_writer.hpp"

#include <cairo-pdf.h>
#include <cairo.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <array>
#include <fstream>
#include <cstdint>
#include <stdexcept>

namespace bramet::sbp {

namespace {

// Zip fields have their low byte first: 0x0800 becomes 00 08.
void put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
    // Low half first, so 0x04034b50 comes out as 50 4B 03 04, the "PK" mark of an entry.
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// cairo hands over the PDF in pieces, in order. `closure` is the string given to the surface and
// has to live until that surface is finished.
cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

namespace {

// The entries and the directory (with its end record) apart, the directory
// placed `gap` bytes after the entries.
std::pair<std::string, std::string> zipParts(const std::vector<ZipEntry>& entries, std::uint64_t gap) {
    // `out` takes each local header with its bytes, `central` the matching directory records. One
    // entry "a" of 3 bytes gives 30 + 1 + 3 = 34 bytes here and 46 + 1 + 22 = 69 there, end record
    // included.
    std::string out, central;
    for (const auto& e : entries) {
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(e.bytes.data()), static_cast<uInt>(e.bytes.size())));
        const auto size = static_cast<std::uint32_t>(e.bytes.size());
        // Only the directory repeats this number; the local header keeps the true size, so a test
        // can make the two disagree.
        const auto claimed = e.claimedSize.value_or(size);
        // Taken before the header is added, as the directory must point at the header's first
        // byte.
        const auto offset = static_cast<std::uint32_t>(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0x0800);  // UTF-8 names
        put16(out, 0);       // stored
        put16(out, 0);
        put16(out, 0x21);  // 1980-01-01
        put32(out, crc);
        // Stored entries are not compressed, so the packed and unpacked sizes are the same.
        put32(out, size);
        put32(out, size);
        put16(out, static_cast<std::uint32_t>(e.name.size()));
        put16(out, 0);
        out += e.name;
        out += e.bytes;

        put32(central, 0x02014b50);
        put16(central, 0x0314);  // made by Unix, 2.0
        put16(central, 20);
        put16(central, 0x0800);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, claimed);
        put32(central, claimed);
        put16(central, static_cast<std::uint32_t>(e.name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        const bool folder = !e.name.empty() && e.name.back() == '/';
        // The Unix mode fills the upper 16 bits: 0100644 becomes 0x81A40000. A name ending in a
        // slash is marked as a folder instead.
        put32(central, (folder ? 040755u : 0100644u) << 16);
        put32(central, offset);
        central += e.name;
    }
    // The gap comes after all entries, so it moves only the directory. The field has 32 bits, so
    // entries and gap together must stay below 4 GiB.
    const auto centralOffset = static_cast<std::uint32_t>(out.size() + gap);
    // Measured before the end record joins the same string, because the size must not include it.
    const auto centralSize = static_cast<std::uint32_t>(central.size());
    put32(central, 0x06054b50);
    put16(central, 0);
    put16(central, 0);
    // Written twice: the entries on this disk and those in the whole archive.
    put16(central, static_cast<std::uint32_t>(entries.size()));
    put16(central, static_cast<std::uint32_t>(entries.size()));
    put32(central, centralSize);
    put32(central, centralOffset);
    put16(central, 0);
    return {std::move(out), std::move(central)};
}

}  // namespace

std::string zipStored(const std::vector<ZipEntry>& entries) {
    auto [head, tail] = zipParts(entries, 0);
    return head + tail;
}

void writeZipWithGap(const std::filesystem::path& path, const std::vector<ZipEntry>& entries, std::uint64_t gap) {
    auto [head, tail] = zipParts(entries, gap);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << head;
    // Lands on the offset zipParts recorded, so both need the same gap. Writing past the end
    // leaves bytes that read as zeros.
    out.seekp(static_cast<std::streamoff>(head.size() + gap));
    out << tail;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string md5Hex(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // The buffer fits the longest digest; `length` says how much was used, 16 bytes for MD5, which
    // gives 32 characters.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr) != 1) {
        throw std::runtime_error("MD5 failed");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: 0x3C gives "3c".
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0x0F];
    }
    return out;
}

std::string dataFileText(const nlohmann::json& data, std::string_view version) {
    return std::string(version) + "\n" + data.dump();
}

std::string backup(const std::string& dataFile, bool withHash, const std::vector<ZipEntry>& others) {
    std::vector<ZipEntry> entries{{"dataFile.txt", dataFile}};
    // Hashes the exact text stored above, version line included.
    if (withHash) entries.push_back({"dataFile.hash", md5Hex(dataFile)});
    entries.insert(entries.end(), others.begin(), others.end());
    return zipStored(entries);
}

std::string tinyPdf(std::string_view label) {
    std::string out;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(&appendTo, &out, 200, 120);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 18);
    cairo_move_to(cr, 16, 60);
    // cairo wants a closing zero, which a string_view need not have, hence the copy.
    cairo_show_text(cr, std::string(label).c_str());
    cairo_show_page(cr);
    cairo_destroy(cr);
    // Finishing writes the end of the PDF into `out`, so it has to come before the return.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return out;
}

}  // namespace bramet::sbp
