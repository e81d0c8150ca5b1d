// The ink state of one viewer: what a new stroke gets, one undo step per
// commit and per erase gesture, and the store never overwriting unsaved ink.

#include "features/viewer/presentation/annotations/annotation_controller.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

// Checks the controller alone, with no widgets and no database. `piece` makes one page's part of a
// stroke from a flat list of x, y pairs in fractions of the page. The first tests add and erase
// such pieces and count the undo steps. The later ones follow a save: beginSave() gives a ticket,
// endSave() reports the outcome for that ticket, and load() plays the store sending its list,
// which is taken or ignored depending on the ink not yet stored.
StrokePiece piece(int page, std::vector<float> points) { return {PdfPageAnchor{page}, std::move(points)}; }

// Counts change notices. The handler captures `this`, so an instance must stay where it was built
// and not be copied or moved.
struct Counted {
    AnnotationController c;
    int notices = 0;
    Counted() {
        c.signalChanged().connect([this] { ++notices; });
    }
};

TEST(AnnotationControllerTest, StartsEmptyAndClampsWhatItIsGiven) {
    AnnotationController c;
    EXPECT_TRUE(c.strokes()->empty());
    EXPECT_EQ(c.ink(), AnnotationInk::pen);
    EXPECT_EQ(c.color(), 0xFFE53935u);
    EXPECT_EQ(c.width(), 0.004);
    EXPECT_FALSE(c.canUndo());
    c.setColor(0x00123456);
    // The alpha byte given is replaced by FF, so 0x00123456 becomes 0xFF123456.
    EXPECT_EQ(c.color(), 0xFF123456u);
    c.setInk(AnnotationInk::eraser);
    c.setColor(0xFF000000);
    // Choosing a colour while erasing switches back to the pen.
    EXPECT_EQ(c.ink(), AnnotationInk::pen);
    c.setWidth(0.5);
    // Widths are held between 0.0015 and 0.02, so 0.5 ends at the upper bound and 0 at the lower.
    EXPECT_EQ(c.width(), 0.02);
    c.setWidth(0);
    EXPECT_EQ(c.width(), 0.0015);
}

TEST(AnnotationControllerTest, NewStrokesTakeTheInk) {
    const struct {
        const char* name;
        AnnotationInk ink;
        // Empty means the controller's own width, 0.004, which the highlighter multiplies by four
        // to 0.016. A given 0.3 is neither multiplied nor clamped to 0.02.
        std::optional<double> width;
        AnnotationTool tool;
        std::uint32_t color;
        double strokeWidth;
    } cases[] = {
        {"pen", AnnotationInk::pen, std::nullopt, AnnotationTool::pen, 0xFFE53935, 0.004},
        {"highlighter: translucent and four times as wide", AnnotationInk::highlighter, std::nullopt,
         AnnotationTool::highlighter, 0x66E53935, 0.016},
        {"a given width is kept as is", AnnotationInk::highlighter, 0.3, AnnotationTool::highlighter, 0x66E53935,
         0.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnnotationController controller;
        controller.setInk(c.ink);
        controller.addStrokes({piece(0, {0.1f, 0.1f})}, c.width);
        ASSERT_EQ(controller.strokes()->size(), 1u);
        const auto& s = *controller.strokes()->front();
        EXPECT_EQ(s.tool, c.tool);
        EXPECT_EQ(s.color, c.color);
        EXPECT_DOUBLE_EQ(s.width, c.strokeWidth);
        EXPECT_TRUE(controller.unsaved());
    }
}

TEST(AnnotationControllerTest, PiecesOfOneStrokeAreOneUndoStep) {
    Counted t;
    auto& c = t.c;
    c.startDrawing();
    // A drag across two page breaks: y values of 1.1 and -0.1 lie beyond the page edge, so each
    // part carries on past the break.
    c.addStrokes({piece(0, {0.1f, 0.9f, 0.1f, 1.1f}), piece(1, {0.1f, -0.1f, 0.1f, 0.2f}), piece(2, {0.5f, 0.5f})});
    EXPECT_EQ(c.strokes()->size(), 3u);
    EXPECT_EQ(c.strokesOn(PdfPageAnchor{1}).size(), 1u);
    c.undo();
    EXPECT_TRUE(c.strokes()->empty());
    EXPECT_FALSE(c.canUndo());
    c.redo();
    EXPECT_EQ(c.strokes()->size(), 3u);
    // Nothing to add: no step, no notice.
    const int before = t.notices;
    // A single number is an x without a y, so the piece holds no point and is dropped.
    c.addStrokes({piece(0, {0.1f})});
    c.setInk(AnnotationInk::eraser);
    c.addStrokes({piece(0, {0.1f, 0.1f})});
    EXPECT_EQ(c.strokes()->size(), 3u);
    EXPECT_EQ(t.notices, before + 1);  // the ink change only
    // Leaving the mode clears the undo history but keeps the strokes, which still count as
    // unsaved.
    c.stopDrawing();
    EXPECT_FALSE(c.canUndo());
    EXPECT_TRUE(c.unsaved());
}

TEST(AnnotationControllerTest, AnEraseGestureIsOneUndoStep) {
    AnnotationController c;
    c.startDrawing();
    c.addStrokes({piece(0, {0.2f, 0.2f}), piece(0, {0.4f, 0.4f}), piece(1, {0.2f, 0.2f})});
    // Held across the gesture: if erasing changed this list in place, the comparison after undo
    // would prove nothing.
    const SharedStrokes before = c.strokes();
    c.beginErase();
    EXPECT_TRUE(c.eraseAt(PdfPageAnchor{0}, 0.2, 0.2, 0.012));
    // A miss returns false without ending the gesture, so the next hit still joins the same undo
    // step.
    EXPECT_FALSE(c.eraseAt(PdfPageAnchor{0}, 0.9, 0.9, 0.012));
    EXPECT_TRUE(c.eraseAt(PdfPageAnchor{0}, 0.4, 0.4, 0.012));
    c.endErase();
    // The stroke left is the one on page 1; it has the same coordinates as the first one erased,
    // but another anchor.
    ASSERT_EQ(c.strokes()->size(), 1u);
    c.undo();
    EXPECT_EQ(c.strokes(), before);
    c.redo();
    EXPECT_EQ(c.strokes()->size(), 1u);
    c.undo();
    c.undo();
    EXPECT_FALSE(c.canUndo());

    // A gesture that erases nothing leaves the history alone.
    AnnotationController d;
    d.addStrokes({piece(0, {0.2f, 0.2f})});
    d.beginErase();
    EXPECT_FALSE(d.eraseAt(PdfPageAnchor{1}, 0.2, 0.2, 0.012));
    d.endErase();
    // This undo takes back the added stroke. Had the empty gesture left a step, that step would be
    // undone instead and canUndo() would still be true.
    d.undo();
    EXPECT_FALSE(d.canUndo());
}

TEST(AnnotationControllerTest, TwoFingersCancelAnEraseGesture) {
    AnnotationController c;
    c.addStrokes({piece(0, {0.2f, 0.2f})});
    c.markSaved();
    const SharedStrokes before = c.strokes();
    c.beginErase();
    EXPECT_TRUE(c.eraseAt(PdfPageAnchor{0}, 0.2, 0.2, 0.012));
    // Navigating in mid-gesture puts the erased stroke back, and the endErase() that follows must
    // not apply the erasure again.
    c.setNavigating(true);
    c.endErase();
    EXPECT_EQ(c.strokes(), before);
}

TEST(AnnotationControllerTest, TheStoreNeverOverwritesUnsavedInk) {
    AnnotationController c;
    const StrokeList stored = {makeStroke(AnnotationTool::pen, 0xFF000000, 0.004, PdfPageAnchor{0}, {0.5f, 0.5f})};
    c.load(stored);
    EXPECT_EQ(c.strokes()->size(), 1u);
    EXPECT_FALSE(c.unsaved());
    c.startDrawing();
    c.addStrokes({piece(0, {0.1f, 0.1f})});
    c.load(stored);  // the echo of another screen's save
    EXPECT_EQ(c.strokes()->size(), 2u);
    c.markSaved();
    // Once marked as saved, the ink no longer holds the store off: its list replaces both strokes,
    // and the one drawn here is gone.
    c.load(stored);
    EXPECT_EQ(c.strokes()->size(), 1u);
}

// Ink drawn, Done pressed (a save starts, drawing ends), then the store
// sends its older list while the save is on its way or after it failed.
TEST(AnnotationControllerTest, InkWhoseSaveHasNotSucceededIsNeverReplacedByTheStore) {
    const StrokeList older = {makeStroke(AnnotationTool::pen, 0xFF000000, 0.004, PdfPageAnchor{0}, {0.5f, 0.5f})};
    const struct {
        const char* name;
        std::vector<bool> outcomes;  // of the saves, in order; none: still on its way
        std::size_t shown;           // strokes after the store's list came
        bool unsaved, failed;
    } cases[] = {
        {"on its way", {}, 2, false, false},
        {"failed", {false}, 2, true, true},
        {"failed, then the retry stored it", {false, true}, 1, false, false},
        {"stored", {true}, 1, false, false},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        AnnotationController c;
        c.load(older);
        c.startDrawing();
        c.addStrokes({piece(0, {0.1f, 0.1f, 0.2f, 0.2f})});
        std::uint64_t ticket = c.beginSave();
        c.stopDrawing();
        for (std::size_t i = 0; i < t.outcomes.size(); ++i) {
            c.endSave(ticket, t.outcomes[i]);
            // A retry starts only if another outcome is listed. For {false, true} the first ticket
            // fails, a second is taken and succeeds, and then the store's single stroke replaces
            // the two.
            if (i + 1 < t.outcomes.size()) {
                // The next Done (or leaving) saves again: it was left unsaved.
                ASSERT_TRUE(c.unsaved());
                ticket = c.beginSave();
            }
        }
        c.load(older);
        EXPECT_EQ(c.strokes()->size(), t.shown);
        EXPECT_EQ(c.unsaved(), t.unsaved);
        EXPECT_EQ(c.saveFailed(), t.failed);
    }
}

TEST(AnnotationControllerTest, OnlyTheLastSaveStartedLetsTheStoreInAgain) {
    const StrokeList older = {makeStroke(AnnotationTool::pen, 0xFF000000, 0.004, PdfPageAnchor{0}, {0.5f, 0.5f})};
    AnnotationController c;
    c.addStrokes({piece(0, {0.1f, 0.1f, 0.2f, 0.2f})});
    const auto first = c.beginSave();
    c.addStrokes({piece(0, {0.3f, 0.3f, 0.4f, 0.4f})});
    const auto second = c.beginSave();
    // The first save succeeded, but it does not cover the stroke added after it began, so its
    // ticket must not open the way for the store.
    c.endSave(first, true);
    c.load(older);
    EXPECT_EQ(c.strokes()->size(), 2u) << "the second save is still on its way";
    c.endSave(second, false);
    c.load(older);
    EXPECT_EQ(c.strokes()->size(), 2u);
    // Another version: its own list comes in.
    c.forgetSaves();
    c.load({});
    EXPECT_TRUE(c.strokes()->empty());
}

}  // namespace
}  // namespace bramet
