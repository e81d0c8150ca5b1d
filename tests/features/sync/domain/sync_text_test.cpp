#include "features/sync/domain/sync_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace bramet {
namespace {

std::size_t runEndByteByByte(std::string_view s, std::size_t i) {
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++i;
    }
    return i;
}

// The scan of plain text reads many bytes at a time: each byte that ends a
// run, at every place of a block, from every start, ends it where a byte by
// byte scan would; and bytes next to those (0x1f/0x20, 0x7f/0x80, '!', '#',
// '[', ']') neither end it early nor late.
TEST(SyncTextTest, APlainRunEndsAtTheFirstByteJsonWouldChangeWhereverItLies) {
    const unsigned char enders[] = {'"', '\\', 0x00, 0x01, 0x1f, 0x80, 0xc3, 0xff};
    const unsigned char plain[] = {' ', '!', '#', '[', ']', 0x7f, 'a', '~'};
    for (const unsigned char filler : plain) {
        for (std::size_t size : {std::size_t{0}, std::size_t{7}, std::size_t{8}, std::size_t{15}, std::size_t{16},
                                 std::size_t{17}, std::size_t{33}, std::size_t{40}}) {
            const std::string all(size, static_cast<char>(filler));
            for (std::size_t from = 0; from <= size; ++from) {
                ASSERT_EQ(synctext::plainJsonRunEnd(all, from), size) << int(filler) << " " << size << " " << from;
            }
            for (const unsigned char ender : enders) {
                for (std::size_t at = 0; at < size; ++at) {
                    std::string s = all;
                    s[at] = static_cast<char>(ender);
                    for (std::size_t from = 0; from <= size; from += 3) {
                        ASSERT_EQ(synctext::plainJsonRunEnd(s, from), runEndByteByByte(s, from))
                            << int(filler) << " " << int(ender) << " size " << size << " at " << at << " from " << from;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace bramet
