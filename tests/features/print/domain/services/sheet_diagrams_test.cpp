#include "features/print/domain/services/sheet_diagrams.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

TEST(SheetDiagramsTest, EachInstrumentGetsItsKindOfDiagram) {
    SheetDiagrams keyboard{InstrumentMode::keyboard};
    const auto piano = keyboard("C/E", std::nullopt);
    ASSERT_TRUE(piano);
    const auto& keys = std::get<PianoSheetDiagram>(*piano);
    EXPECT_EQ(keys.name, "C/E");
    EXPECT_EQ(keys.bass, 4);
    EXPECT_FALSE(keys.keys.empty());
    // A slash bass equal to the root is no separate bass.
    EXPECT_EQ(std::get<PianoSheetDiagram>(*keyboard("C/C", std::nullopt)).bass, std::nullopt);

    SheetDiagrams bass{InstrumentMode::bass};
    const auto box = bass("Am", std::nullopt);
    ASSERT_TRUE(box);
    EXPECT_FALSE(std::get<BassSheetDiagram>(*box).box.notes.empty());

    // Guitar without loaded shape data: no fretted diagram, and no failure.
    SheetDiagrams guitar{InstrumentMode::guitar};
    EXPECT_FALSE(guitar("G", std::nullopt));

    for (SheetDiagrams* lookup : {&keyboard, &bass, &guitar}) EXPECT_FALSE((*lookup)("not a chord", std::nullopt));
}

}  // namespace
}  // namespace bramet
