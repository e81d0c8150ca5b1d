// Prints a sync state file (gzipped or not) as a summary of its rows, or the
// reason it does not decode. Sync tests print it when they fail.
//
//     bramet-synctool state.json.gz      (or - for standard input)
//
// Exit status: 0 when the file decodes, 1 when it does not, 2 on usage or
// read errors.

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "../tool_usage.hpp"
#include "features/sync/domain/sync_errors.hpp"
#include "features/sync/domain/sync_merge.hpp"
#include "features/sync/domain/sync_state_codec.hpp"

namespace {

// State files of real libraries gunzip to tens of megabytes; more than this
// is no state file.
constexpr std::size_t kMaxText = 1024u * 1024u * 1024u;

// Appends the inflated text to out in 64 KiB pieces. On false, error holds the reason and out may
// already hold part of the text, so the caller must not use it.
bool gunzip(const std::string& in, std::string& out, std::string& error) {
    z_stream z{};
    // Adding 16 to MAX_WBITS (15) makes 31, which tells zlib to expect a gzip header and trailer
    // and to check the CRC. A bare zlib stream is refused.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
        error = "zlib non si avvia";
        return false;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    char buf[1 << 16];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        // A stream cut just as the last piece filled buf shows up here: the next call has no input
        // and no output left to give, so it returns Z_BUF_ERROR. zlib may leave msg null then,
        // hence the fallback text.
        if (rc != Z_OK && rc != Z_STREAM_END) {
            error = std::string("gzip non valido: ") + (z.msg ? z.msg : "dati troncati");
            inflateEnd(&z);
            return false;
        }
        out.append(buf, sizeof buf - z.avail_out);
        // Checked after each append, so a small file that inflates enormously stops at most one
        // buffer past the limit.
        if (out.size() > kMaxText) {
            error = "testo oltre 1 GiB";
            inflateEnd(&z);
            return false;
        }
        // Input is used up, buf still has room and the end marker has not come, so the stream is
        // cut short. With buf full, zlib may still hold output, and the loop must go round again.
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
            error = "gzip non valido: dati troncati";
            inflateEnd(&z);
            return false;
        }
    }
    inflateEnd(&z);
    return true;
}

std::string rowLine(const bramet::RowId& id, const bramet::SyncRow& row) {
    std::ostringstream line;
    line << id.kind() << " " << id.uuid() << (bramet::isAlive(row) ? "" : " (deleted)") << ": " << row.fields().size()
         << " fields";
    // primary is dereferenced unchecked, so primaryHead is asked only when there is a head. Three
    // heads print the primary one and "(2 in conflict)".
    if (!row.heads().empty()) {
        const bramet::ContentHead* primary = bramet::primaryHead(row);
        line << ", content " << primary->content() << " rev " << primary->rev();
        if (row.heads().size() > 1) line << " (" << row.heads().size() - 1 << " in conflict)";
    }
    if (!row.absorbed().empty()) line << ", " << row.absorbed().size() << " absorbed";
    return line.str();
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage = "usage: bramet-synctool FILE   (a state file, gzipped or not; - for standard input)\n";
    // Comes before the count check, so --help followed by other arguments still prints the usage
    // and ends with 0.
    if (bramet::tools::askedForHelp(argc, argv)) return bramet::tools::printUsage(kUsage);
    if (argc != 2) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string path = argv[1];
    std::string bytes;
    if (path == "-") {
        bytes.assign(std::istreambuf_iterator<char>(std::cin), {});
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::cerr << path << ": cannot be read\n";
            return 2;
        }
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string text;
    // The gzip magic bytes decide, not the file name. The casts matter where char is signed: 0x8b
    // would read as -117 and never match. Input under two bytes goes to the decoder as plain text.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f && static_cast<unsigned char>(bytes[1]) == 0x8b) {
        std::string error;
        if (!gunzip(bytes, text, error)) {
            std::cout << path << ": not decoded: " << error << "\n";
            return 1;
        }
    } else {
        text = std::move(bytes);
    }
    try {
        // Decoding finishes before anything is printed, so a state that fails gives only the "not
        // decoded" line, never a partial summary.
        const bramet::DecodedSyncState decoded = bramet::SyncStateCodec::decodeWithDevice(text);
        std::cout << path << ": " << decoded.state.size() << " rows";
        if (decoded.device) std::cout << ", written by " << decoded.device->toString();
        std::cout << "\n";
        for (const auto& [id, entry] : decoded.forgotten) std::cout << "forgotten " << id << ": " << entry.toString() << "\n";
        for (const auto& [id, row] : decoded.state.rows()) std::cout << rowLine(id, *row) << "\n";
        return 0;
    } catch (const bramet::SyncFormatError& e) {
        std::cout << path << ": not decoded: " << e.message();
        if (e.source()) std::cout << " (" << *e.source() << ")";
        if (e.offset()) std::cout << " at byte " << *e.offset();
        std::cout << "\n";
        return 1;
    } catch (const bramet::SyncFormatTooNewException& e) {
        std::cout << path << ": not decoded: " << e.what() << "\n";
        return 1;
    }
}
