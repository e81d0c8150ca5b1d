// The library card's label asks for the sizes a plain label that wraps or
// ellipsizes the same text in the same font asks for, at widths the text
// fits in and at narrower ones, keeps to them when its text changes, and
// paints what the plain label paints.

#include "features/sync/presentation/library_card_label.hpp"

#include <gtest/gtest.h>

#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/offscreenwindow.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/gtk_test_support.hpp"

namespace bramet {
namespace {

// Six pixel sizes of one label, compared as a whole: the defaulted == makes a single EXPECT_EQ
// fail when one of them differs, and the printer below then shows both sets side by side.
struct LabelSizes {
    int minimumWidth = 0, naturalWidth = 0;
    int minimumHeight = 0, naturalHeight = 0;
    // Asked without a width: at its narrowest.
    int minimumHeightAlone = 0, naturalHeightAlone = 0;
    bool operator==(const LabelSizes&) const = default;
};

// googletest picks this up to print a failed comparison. Each pair reads minimum/natural, so
// "width 90/120" is a minimum of 90 and a natural width of 120.
std::ostream& operator<<(std::ostream& out, const LabelSizes& s) {
    return out << "width " << s.minimumWidth << "/" << s.naturalWidth << " height " << s.minimumHeight << "/"
               << s.naturalHeight << " alone " << s.minimumHeightAlone << "/" << s.naturalHeightAlone;
}

// Asks one label the three questions a GTK container can ask of it. Only the middle one depends on
// `width`, so a label that wraps may give a larger height there than at a generous width.
LabelSizes labelSizesAt(Gtk::Label& label, int width) {
    LabelSizes s;
    label.get_preferred_width(s.minimumWidth, s.naturalWidth);
    label.get_preferred_height_for_width(width, s.minimumHeight, s.naturalHeight);
    label.get_preferred_height(s.minimumHeightAlone, s.naturalHeightAlone);
    return s;
}

// Gives a label the settings the tests share. Both the plain label and the card must go through
// it, otherwise a difference in size or pixels could come from the settings and not from the
// class. Ellipsizing and wrapping are exclusive here: one keeps a single cut line, the other grows
// in height. A null `cssClass` leaves the default style.
void cardLabelLike(Gtk::Label& label, const char* cssClass, bool ellipsize = false) {
    label.set_use_markup(false);
    label.set_xalign(0);
    if (ellipsize) {
        label.set_ellipsize(Pango::ELLIPSIZE_END);
    } else {
        label.set_line_wrap(true);
        label.set_line_wrap_mode(Pango::WRAP_WORD);
    }
    if (cssClass) label.get_style_context()->add_class(cssClass);
}

// Puts a plain label and a card with the same text into one column and compares their sizes at the
// same width. The plain label is the reference, so no pixel number is written down and the test
// holds with whatever font the machine has.
TEST(LibraryCardLabelTest, ItAsksForWhatAPlainLabelAsksFor) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    constexpr int kChars = 14;
    struct Case {
        const char* what;
        std::string text;
        int width;  // 0: the text's own width
        bool ellipsize = false;
    };
    const std::string hint = "Open Bramet on another device with the same account: the library arrives by itself.";
    const Case cases[] = {
        {"a title that fits", "Library online", 300},
        {"at exactly its own width", "Library online", 0},
        {"a text that wraps", hint, 300},
        {"narrow", hint, 120},
        {"two lines of its own", "First line\nand a second, longer one", 400},
        {"one line that fits", "anna.rossi@example.com", 400, true},
        {"one line cut", "anna.rossi@example.com", 60, true},
    };
    for (const auto& c : cases) {
        Gtk::OffscreenWindow window;
        Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 0);
        Gtk::Label plain(c.text);
        cardLabelLike(plain, "library-card-title", c.ellipsize);
        // The plain label gets its width in characters from the setter, the card from its
        // constructor. Ellipsized cases set none on the plain label and pass 0 to the card, so 0
        // has to behave as no such request.
        if (!c.ellipsize) plain.set_width_chars(kChars);
        // Managed, so the column owns the card, while `plain` and `column` live on the stack.
        auto* card = Gtk::make_managed<LibraryCardLabel>(c.text, c.ellipsize ? 0 : kChars);
        cardLabelLike(*card, "library-card-title", c.ellipsize);
        column.pack_start(plain, Gtk::PACK_SHRINK);
        column.pack_start(*card, Gtk::PACK_SHRINK);
        window.add(column);
        window.show_all();
        int ignored = 0, natural = 0;
        plain.get_preferred_width(ignored, natural);
        // A case width of 0 becomes the natural width of the plain label, the tightest width at
        // which the text still fits. It is measured on the plain label so that a wrong natural
        // width of the card cannot move the reference.
        const int width = c.width ? c.width : natural;
        EXPECT_EQ(labelSizesAt(*card, width), labelSizesAt(plain, width)) << c.what;
        // Detaches the column before the locals of this turn are destroyed.
        window.remove();
    }
}

// Measures the card, changes its text and measures it again at the same width. Sizes kept from
// "Short" would fail both expectations at the end.
TEST(LibraryCardLabelTest, ANewTextIsMeasuredAgain) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    Gtk::OffscreenWindow window;
    auto* card = Gtk::make_managed<LibraryCardLabel>("Short", 14);
    cardLabelLike(*card, nullptr);
    window.add(*card);
    window.show_all();
    // This first measurement has to come before set_text: it gives the card the chance to keep
    // sizes that the new text makes stale.
    const LabelSizes before = labelSizesAt(*card, 200);
    card->set_text("A much longer text that needs more than one line at this width");
    Gtk::Label plain("A much longer text that needs more than one line at this width");
    cardLabelLike(plain, nullptr);
    // The same 14 characters the card got in its constructor; with another value the two labels
    // could differ in minimum width.
    plain.set_width_chars(14);
    Gtk::OffscreenWindow other;
    other.add(plain);
    other.show_all();
    const LabelSizes after = labelSizesAt(*card, 200);
    // Shows that the new text really needs more height at 200, so the equality below is checked on
    // a text that changed the layout.
    EXPECT_GT(after.naturalHeight, before.naturalHeight);
    EXPECT_EQ(after, labelSizesAt(plain, 200));
    window.remove();
    other.remove();
}

// The widget's pixels at `width`, alone in a window of its own.
std::vector<unsigned char> labelPixels(Gtk::Widget& label, int width, int& height) {
    Gtk::OffscreenWindow window;
    // Sets a minimum width only; -1 leaves the height to the content. A widget that needs more
    // than `width` gets more, which is why the surface below takes its size from the allocation
    // and not from `width`.
    window.set_size_request(width, -1);
    window.add(label);
    window.show_all();
    // Lays the window out now, because no main loop runs here to do it. The allocation read next
    // depends on it.
    window.check_resize();
    height = label.get_allocated_height();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, label.get_allocated_width(), height);
    auto cr = Cairo::Context::create(surface);
    // Draws the widget with its own top left corner at the origin, so a surface of the allocated
    // size holds all of its area.
    gtk_widget_draw(label.gobj(), cr->cobj());
    // cairo wants a flush before the pixel memory is read directly.
    surface->flush();
    const unsigned char* data = surface->get_data();
    // Copies whole rows, stride included, so the bytes outlive the surface. Callers get the stride
    // back by dividing the size by `height`.
    std::vector<unsigned char> pixels(data, data + surface->get_stride() * surface->get_height());
    // The widget belongs to the caller and outlives this window, so it is taken out before the
    // window goes.
    window.remove();
    return pixels;
}

// Renders both labels in turn with labelPixels and compares them byte by byte, with no tolerance.
// Sizes alone would not show a text drawn one pixel off or aligned to the wrong side.
TEST(LibraryCardLabelTest, ItPaintsWhatAPlainLabelPaints) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    const std::string hint = "Open Bramet on another device with the same account: the library arrives by itself.";
    struct Case {
        const char* what;
        std::string text;
        int width;
        bool centred = false;
        bool ellipsize = false;
    };
    // The centred cases have odd widths. A text 100 pixels wide in 301 leaves 201 to share, 100.5
    // on each side, so both labels must also round the half pixel the same way.
    const Case cases[] = {
        {"a title that fits", "Library online", 300},
        {"a text that wraps", hint, 200},
        {"a centred caption that fits", "In your own cloud.", 301, true},
        {"a centred caption that wraps", hint, 221, true},
        {"one line that fits", "anna.rossi@example.com", 400, false, true},
        {"one line cut", "anna.rossi@example.com", 70, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Gtk::Label plain(c.text);
        LibraryCardLabel card(c.text, c.ellipsize ? 0 : 14);
        // The casts give both pointers one type, which the braced list needs to be deduced.
        for (Gtk::Label* label : {static_cast<Gtk::Label*>(&plain), static_cast<Gtk::Label*>(&card)}) {
            cardLabelLike(*label, "library-card-title", c.ellipsize);
            if (c.centred) {
                // xalign places the block of text within the label, justify places the shorter
                // lines within a wrapped block. A centred caption that wraps needs both.
                label->set_xalign(0.5);
                label->set_justify(Gtk::JUSTIFY_CENTER);
            }
        }
        if (!c.ellipsize) plain.set_width_chars(14);
        int plainHeight = 0, cardHeight = 0;
        const auto expected = labelPixels(plain, c.width, plainHeight);
        const auto painted = labelPixels(card, c.width, cardHeight);
        EXPECT_EQ(cardHeight, plainHeight);
        // Stops the test when the sizes differ, since the loop indexes `painted` up to the size of
        // `expected`.
        ASSERT_EQ(painted.size(), expected.size());
        std::size_t different = 0, inked = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            different += painted[i] != expected[i];
            // The surface starts fully transparent, all bytes 0, so a byte that is not 0 was
            // painted. Without this count two blank pictures would pass as equal.
            inked += expected[i] != 0;
        }
        EXPECT_GT(inked, 0u) << "the plain label painted nothing";
        EXPECT_EQ(different, 0u);
    }
}

// Compares a card that draws its own leading icon with a real row of image and label, in preferred
// width, height and pixels. The text must match exactly; for the icon it is enough that something
// is painted in its columns.
TEST(LibraryCardLabelTest, ItLeadsWithItsIconAsARowOfAnImageAndTheLabelWould) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    // 24 pixels is GTK's large toolbar size, which the image below uses, and the gap is the row's
    // spacing. The text therefore starts at 24 + 10 = 34.
    constexpr int kIcon = 24, kGap = 10;
    struct Case {
        const char* what;
        std::string text;
        int width;
    };
    const Case cases[] = {
        {"one line", "Library online", 300},
        {"a title that wraps", "Online \u00b7 updated 5 minutes ago on every device you own", 180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Gtk::Box row(Gtk::ORIENTATION_HORIZONTAL, kGap);
        Gtk::Image image;
        image.set_from_icon_name("emblem-ok-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
        Gtk::Label plain(c.text);
        cardLabelLike(plain, "library-card-title");
        plain.set_width_chars(14);
        // In the row, whichever of icon and text is shorter has to sit in the middle of the
        // height; this centres the label when the icon is the taller one.
        plain.set_valign(Gtk::ALIGN_CENTER);
        row.pack_start(image, Gtk::PACK_SHRINK);
        row.pack_start(plain, Gtk::PACK_SHRINK);
        LibraryCardLabel card(c.text, 14);
        cardLabelLike(card, "library-card-title");
        card.setLeadingIcon("emblem-ok-symbolic", kIcon, kGap);
        int rowHeight = 0, cardHeight = 0;
        const auto expected = labelPixels(row, c.width, rowHeight);
        int minimum = 0, natural = 0, rowMinimum = 0, rowNatural = 0;
        row.get_preferred_width(rowMinimum, rowNatural);
        const auto painted = labelPixels(card, c.width, cardHeight);
        card.get_preferred_width(minimum, natural);
        EXPECT_EQ(minimum, rowMinimum);
        EXPECT_EQ(natural, rowNatural);
        // Must stop the test here: the height is a divisor below, and the rows can be compared
        // only when both pictures have the same number of them.
        ASSERT_EQ(cardHeight, rowHeight);
        ASSERT_EQ(painted.size(), expected.size());
        // The icon's column may differ: the image may show a bitmap of the
        // theme's where the label recolours its vector icon.
        const std::size_t stride = painted.size() / cardHeight;
        std::size_t different = 0, iconInk = 0, textInk = 0;
        for (int y = 0; y < cardHeight; ++y) {
            // ARGB32 takes 4 bytes a pixel. At a width of 300 the stride is 1200, so the pixel at
            // x 30, y 2 starts at byte 2 * 1200 + 4 * 30 = 2520.
            for (std::size_t x = 0; 4 * x < stride; ++x) {
                const std::size_t at = y * stride + 4 * x;
                // The fourth byte is the alpha on a little-endian machine, since cairo stores each
                // pixel as a native 32-bit number with alpha on top.
                const bool inked = painted[at + 3] != 0;
                // Columns 0 to 23 are counted for ink but not compared. The gap, columns 24 to 33,
                // is compared, so an icon that spills into it fails the test.
                if (x < static_cast<std::size_t>(kIcon)) {
                    iconInk += inked;
                    continue;
                }
                textInk += inked;
                // Counts a pixel once however many of its four bytes differ.
                different += !std::equal(painted.begin() + at, painted.begin() + at + 4, expected.begin() + at);
            }
        }
        EXPECT_EQ(different, 0u);
        EXPECT_GT(iconInk, 20u) << "no icon";
        EXPECT_GT(textInk, 20u) << "no text";
    }
}

}  // namespace
}  // namespace bramet
