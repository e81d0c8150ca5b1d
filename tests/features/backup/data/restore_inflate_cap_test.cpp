// Archives of deflate bombs: many file entries that each inflate to 1 GiB
// from about 1 MB. Entries no version needs are never inflated; entries a
// version needs count against one total for the whole restore, and past it
// the restore is refused as a damaged archive with nothing kept. The
// archives are written by hand around one stream deflated once, so no GiB
// file ever lies on disk.

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>

#include "backup_library_fixture.hpp"
#include "features/backup/data/services/restore_files.hpp"
#include "features/backup/domain/models/backup_error.hpp"

namespace bramet::test {
namespace {

namespace fs = std::filesystem;

// 1,073,741,824 bytes still fits the 32-bit size fields of a plain zip header, so the writer below
// needs no zip64 records.
constexpr std::uint64_t kBombSize = 1ull << 30;
constexpr int kBombs = 50;

// kBombSize zero bytes as one raw deflate stream, with its CRC-32.
struct Bomb {
    std::string deflated;
    std::uint32_t crc = 0;
};

// The static is built on the first call and shared by every entry and both cases, so the slow
// compression runs once per process.
const Bomb& bomb() {
    static const Bomb made = [] {
        Bomb b;
        z_stream z{};
        // Negative window bits give raw deflate without a zlib header or trailer, which is the
        // form a zip entry holds. Z_RLE looks only for runs of one byte, which is all this input
        // has.
        if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_RLE) != Z_OK) throw std::runtime_error("deflateInit2");
        const std::string zeros(1 << 20, '\0');
        std::string out(1 << 16, '\0');
        const std::uint32_t chunkCrc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(zeros.size())));
        uLong crc = 0;
        // The same 1 MiB chunk is fed 1024 times, so the full gigabyte is never in memory. The
        // last round starts at 1023 MiB, where fed plus the chunk reaches kBombSize and the stream
        // is finished.
        for (std::uint64_t fed = 0; fed < kBombSize; fed += zeros.size()) {
            const bool last = fed + zeros.size() >= kBombSize;
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
            z.avail_in = static_cast<uInt>(zeros.size());
            // A completely filled output buffer may mean that more output is pending, so deflate
            // is called again until it leaves room. Leaving earlier would drop bytes from the
            // stream.
            do {
                z.next_out = reinterpret_cast<Bytef*>(out.data());
                z.avail_out = static_cast<uInt>(out.size());
                deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
                b.deflated.append(out.data(), out.size() - z.avail_out);
            } while (z.avail_out == 0 || (last && z.avail_in > 0));
            // crc32_combine derives the checksum of two joined pieces from their two checksums and
            // the length of the second. Starting from 0, the checksum of no data, 1024 steps give
            // that of the whole gigabyte without reading it again.
            crc = crc32_combine(crc, chunkCrc, static_cast<z_off_t>(zeros.size()));
        }
        deflateEnd(&z);
        b.crc = static_cast<std::uint32_t>(crc);
        return b;
    }();
    return made;
}

// Zip fields are little-endian whatever the host's byte order: 0x0800 is written as 00 08.
void put16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>((v >> 8) & 0xff));
}
// The low half goes first, so 0x04034b50 comes out as 50 4b 03 04, the "PK" mark that opens a
// local entry.
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// A zip of the given stored entries followed by `bombs` deflated copies of
// the bomb under the given names.
void writeBombZip(const fs::path& path, const ZipEntries& stored, const std::vector<std::string>& bombs) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    // Directory records are gathered here while the entries go straight to the file, because the
    // zip directory has to follow all entries.
    std::string central;
    std::uint32_t offset = 0;
    std::size_t count = 0;
    auto add = [&](const std::string& name, std::uint16_t method, std::uint32_t crc, const std::string& data,
                   std::uint32_t size) {
        std::string header;
        put32(header, 0x04034b50);
        put16(header, 20);
        put16(header, 0x0800);
        put16(header, method);
        put16(header, 0);
        put16(header, 0x21);
        // Checksum and both sizes are known beforehand, so they stand in the local header and no
        // data descriptor has to follow the entry. The compressed size comes first, then the
        // inflated one.
        put32(header, crc);
        put32(header, static_cast<std::uint32_t>(data.size()));
        put32(header, size);
        put16(header, static_cast<std::uint32_t>(name.size()));
        put16(header, 0);
        header += name;
        put32(central, 0x02014b50);
        put16(central, (3 << 8) | 20);
        put16(central, 20);
        put16(central, 0x0800);
        put16(central, method);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, static_cast<std::uint32_t>(data.size()));
        put32(central, size);
        put16(central, static_cast<std::uint32_t>(name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        // The upper 16 bits hold the Unix mode, here a regular file with permissions 0644.
        put32(central, 0100644u << 16);
        // This must be the position where the entry's own header starts, so offset is advanced
        // only after the record is built.
        put32(central, offset);
        central += name;
        file.write(header.data(), static_cast<std::streamsize>(header.size()));
        file.write(data.data(), static_cast<std::streamsize>(data.size()));
        offset += static_cast<std::uint32_t>(header.size() + data.size());
        ++count;
    };
    for (const auto& [name, bytes] : stored) {
        auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
        // Method 0 stores the bytes as they are, so both size fields hold the same number.
        add(name, 0, crc, bytes, static_cast<std::uint32_t>(bytes.size()));
    }
    for (const auto& name : bombs) add(name, 8, bomb().crc, bomb().deflated, static_cast<std::uint32_t>(kBombSize));
    std::string end;
    put32(end, 0x06054b50);
    put16(end, 0);
    put16(end, 0);
    put16(end, static_cast<std::uint32_t>(count));
    put16(end, static_cast<std::uint32_t>(count));
    put32(end, static_cast<std::uint32_t>(central.size()));
    // After the last entry, offset is the length of everything written so far, which is where the
    // directory begins. The entry count stands twice, for this disk and for the whole archive.
    put32(end, offset);
    put16(end, 0);
    file.write(central.data(), static_cast<std::streamsize>(central.size()));
    file.write(end.data(), static_cast<std::streamsize>(end.size()));
    // A failed write leaves the stream in its error state, so this one check covers all the writes
    // above.
    if (!file) throw std::runtime_error("cannot write the bomb archive");
}

std::set<std::string> inflateCapFilesUnder(const fs::path& root) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        // Paths are taken relative to the root, and folders are left out: a folder the restore
        // creates and leaves empty does not change the set.
        if (e.is_regular_file()) out.insert(fs::relative(e.path(), root).string());
    }
    return out;
}

TEST(RestoreInflateCapTest, DeflateBombsAreNeverWrittenBeyondTheRestoresTotal) {
    const struct {
        const char* name;
        bool versionsNeedThem;
    } cases[] = {
        {"50 bombs under pdfs/ that no version names: skipped, the restore goes through", false},
        {"50 bombs that 50 PDF versions name: refused as a damaged archive", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BackupLibrary lib;
        auto oldPdf = lib.writeFile("data/pdfs/old.pdf", "%PDF old");
        lib.save(Score::create(PdfContent{oldPdf.string(), std::nullopt}, "Old"));
        // This is taken before the archive is written into the same folder, so the comparison
        // after a refusal has to take bombs.bramet out first.
        const auto before = inflateCapFilesUnder(lib.dir.path());

        LibraryManifest m;
        std::vector<std::string> bombs;
        for (int i = 0; i < kBombs; ++i) {
            auto e = textVersion("v-" + std::to_string(i), "Song " + std::to_string(i));
            if (c.versionsNeedThem) {
                e.contentType = "pdf";
                e.textRawChordPro.reset();
                e.pdfLocalPath = "/elsewhere/v.pdf";
                bombs.push_back("pdfs/v-" + std::to_string(i) + ".pdf");
            } else {
                // These versions stay plain text and no uuid matches "nobody-0" and its like, so
                // nothing in the manifest asks for the entries.
                bombs.push_back("pdfs/nobody-" + std::to_string(i) + ".pdf");
            }
            m.scores.push_back(e);
        }
        auto archive = lib.dir.path() / "bombs.bramet";
        writeBombZip(archive, archiveOf(m), bombs);
        // The archive stays below 100 MiB on disk, while its 50 bombs claim 50 GiB in all.
        ASSERT_LT(fs::file_size(archive), 100ull << 20);

        auto content = lib.service.readBackupZip(archive);
        if (c.versionsNeedThem) {
            try {
                lib.service.executeRestore(content.library, *content.zip, [](int, int) {}, {}, false, "Shared");
                // ADD_FAILURE records the failure and goes on, so the checks on rows and files
                // below still run. FAIL would leave the test here.
                ADD_FAILURE() << "the restore went through";
            } catch (const BackupError& e) {
                EXPECT_EQ(e.type(), BackupErrorType::invalidZip) << e.what();
            }
            // Only "Old" is left, so none of the 50 versions was kept when their files were
            // refused.
            EXPECT_EQ(lib.count("SELECT COUNT(*) FROM scores WHERE deleted_at IS NULL"), 1);
            auto after = inflateCapFilesUnder(lib.dir.path());
            after.erase("bombs.bramet");
            EXPECT_EQ(after, before);
        } else {
            lib.service.executeRestore(content.library, *content.zip, [](int, int) {}, {}, false, "Shared");
            // The old version and the 50 text versions make 51, though their archive also held the
            // bombs.
            EXPECT_EQ(lib.count("SELECT COUNT(*) FROM scores WHERE deleted_at IS NULL"), 1 + kBombs);
            EXPECT_EQ(inflateCapFilesUnder(lib.dir.path() / "data" / "pdfs"), std::set<std::string>{"old.pdf"});
        }
        EXPECT_TRUE(fs::exists(oldPdf));
        EXPECT_FALSE(fs::exists(lib.dir.path() / "data" / RestoreFiles::kJournalName));
    }
}

}  // namespace
}  // namespace bramet::test
