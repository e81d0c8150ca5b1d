/*
 * Exercises the picker's model without any widget: a list of items goes in, is sorted, then
 * narrowed by query and filters into visible rows, while the ticked keys are held apart in the
 * order of ticking. Visible rows are computed when asked for, and run counters show when the
 * sorted and filtered results are reused. The tests share a small song type and a ten-song list;
 * further setups watch the whole-list search and count item copies. The last test covers the busy
 * state around a confirmation.
 */
#include "core/presentation/widgets/selection_picker_model.hpp"

#include <gtest/gtest.h>

#include "core/presentation/widgets/selection_texts.hpp"

namespace bramet {
namespace {

struct ModelSong {
    int id;
    std::string title;
    bool rock = false;
    bool jazz = false;
};

using Model = SelectionPickerModel<ModelSong, int>;

// The rules used by most tests: id as key, title as sort order, and two filters named by id. It
// has no searchAll, so the search asks searchTest item by item.
Model::Setup setup() {
    return {.keyOf = [](const ModelSong& s) { return s.id; },
            .searchTest = [](const ModelSong& s, const std::string& q) {
                // Trimmed, as a caller's test would.
                auto b = q.find_first_not_of(' ');
                // Blanks only match every song, which lets a test tell a blank query from one that
                // hides rows.
                if (b == std::string::npos) return true;
                // For " ro " the first letter is at 1 and the last at 2, so the length is 2 - 1 +
                // 1 = 2 and "ro" is left.
                auto t = q.substr(b, q.find_last_not_of(' ') - b + 1);
                return s.title.find(t) != std::string::npos;
            },
            .less = [](const ModelSong& a, const ModelSong& b) { return a.title < b.title; },
            .filters = {{"rock", [](const ModelSong& s) { return s.rock; }}, {"jazz", [](const ModelSong& s) { return s.jazz; }}}};
}

// Built from 9 down to 0, so a model that forgot to sort would give the reverse order. Each call
// returns a new list object, which matters where the model compares lists by identity.
std::shared_ptr<const std::vector<ModelSong>> tenSongs() {
    auto songs = std::make_shared<std::vector<ModelSong>>();
    // Rock is 0, 3, 6, 9 and jazz is 0, 4, 8; song 0 is in both and shows whether a combined
    // filter lists it twice.
    for (int i = 9; i >= 0; --i) songs->push_back({i, "song " + std::to_string(i), i % 3 == 0, i % 4 == 0});
    return songs;
}

// A template, so that it takes the model's own row view as well as a plain vector.
template <typename Songs>
std::vector<int> ids(const Songs& songs) {
    std::vector<int> out;
    for (const auto& s : songs) out.push_back(s.id);
    return out;
}

TEST(SelectionPickerModelTest, UntickingRenumbersTheLaterOnes) {
    Model model(setup());
    model.setItems(tenSongs());
    // Gives 4, 7 and 1 the positions 0, 1 and 2, the order of ticking and not of the ids.
    // Unticking 4 then moves 7 to 0 and 1 to 1.
    for (int id : {4, 7, 1}) model.toggle(id);
    EXPECT_EQ(model.positionOf(7), std::optional<std::size_t>(1));
    model.toggle(4);
    EXPECT_EQ(model.selection(), (std::vector<int>{7, 1}));
    EXPECT_EQ(model.positionOf(7), std::optional<std::size_t>(0));
    EXPECT_EQ(model.positionOf(1), std::optional<std::size_t>(1));
    EXPECT_EQ(model.positionOf(4), std::nullopt);
}

TEST(SelectionPickerModelTest, FiltersCombineByOr) {
    Model model(setup());
    model.setItems(tenSongs());
    struct Case {
        const char* name;
        std::set<std::string> active;
        std::string query;
        std::vector<int> visible;
    };
    const Case cases[] = {
        {"no filter: every match of the search", {}, "", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"one filter", {"jazz"}, "", {0, 4, 8}},
        {"two filters: either", {"jazz", "rock"}, "", {0, 3, 4, 6, 8, 9}},
        {"filters and search together", {"rock"}, "song 3", {3}},
        {"nothing passes", {"jazz"}, "song 3", {}},
    };
    for (const auto& c : cases) {
        // Sets each filter on or off explicitly, so no case inherits the filters of the one before
        // it.
        for (const char* id : {"rock", "jazz"}) model.setFilterActive(id, c.active.contains(id));
        model.setQuery(c.query);
        EXPECT_EQ(ids(model.visible()), c.visible) << c.name;
    }
    // Relies on the last case, which left no rows; a plain "all of them are ticked" would be true
    // for an empty set.
    EXPECT_FALSE(model.allVisibleTicked()) << "no visible item: not all ticked";
}

TEST(SelectionPickerModelTest, SelectAllRowCases) {
    Model model(setup());
    model.setItems(tenSongs());
    // Copied because tenSongs hands out a const list. Its first two entries are ids 9 and 8, which
    // get the titles that the query "x" finds.
    auto twoVisible = std::make_shared<std::vector<ModelSong>>(*tenSongs());
    (*twoVisible)[0].title = "x 9";
    (*twoVisible)[1].title = "x 8";
    model.setItems(twoVisible);
    model.setQuery("x");
    ASSERT_EQ(ids(model.visible()), (std::vector<int>{8, 9}));
    EXPECT_TRUE(model.narrowed());
    EXPECT_FALSE(model.allVisibleTicked());
    // The key is ticked although its row is filtered out, so ticks go by key and not by what is
    // visible.
    model.toggle(1);  // a hidden one, ticked before
    model.toggleAllVisible();
    EXPECT_EQ(model.selection(), (std::vector<int>{1, 8, 9})) << "appended in list order";
    EXPECT_TRUE(model.allVisibleTicked());
    model.toggleAllVisible();
    EXPECT_EQ(model.selection(), (std::vector<int>{1})) << "only the visible ones are unticked";

    model.setQuery("   ");
    EXPECT_FALSE(model.narrowed()) << "blanks only: not narrowed";
    EXPECT_EQ(model.visible().size(), 10u) << "the search test still got the blanks";
}

TEST(SelectionPickerModelTest, SortsOnlyForANewListAndFiltersOnlyForANewQueryOrFilterSet) {
    Model model(setup());
    auto items = tenSongs();
    model.setItems(items);
    model.visible();
    model.toggle(3);
    model.visible();
    // Equal to the query already in force, so it must not drop the visible rows.
    model.setQuery("");
    model.visible();
    EXPECT_EQ(model.sortRuns(), 1);
    EXPECT_EQ(model.filterRuns(), 1) << "ticking and an equal query reuse both caches";
    model.setFilterActive("rock", true);
    model.visible();
    // Activating a filter that is already active changes nothing, so the count stays at 2.
    model.setFilterActive("rock", true);
    model.visible();
    EXPECT_EQ(model.filterRuns(), 2);
    // Passes the same pointer again; the sorted order is kept because it is the same object.
    model.setItems(items);
    model.visible();
    EXPECT_EQ(model.sortRuns(), 1) << "the same list object is not sorted again";
    // Equal in content but a different object, which is enough to sort again.
    model.setItems(tenSongs());
    model.visible();
    EXPECT_EQ(model.sortRuns(), 2);
    EXPECT_EQ(model.filterRuns(), 3) << "a new list drops the visible cache";
    // The rock filter outlives the change of list.
    EXPECT_EQ(ids(model.visible()), (std::vector<int>{0, 3, 6, 9}));
}

// A search over the whole list at once marks places, not items: the rows
// still come in the sorted order, filters still combine with it, and the
// one-item test is not asked.
TEST(SelectionPickerModelTest, ASearchOverTheWholeListKeepsTheSortedOrderAndTheFilters) {
    auto s = setup();
    // Declared before the model along with searched, since the callbacks hold references to both.
    int oneByOne = 0;
    // Lets everything through, so a model that asked this test would show wrong rows as well as
    // raise the counter.
    s.searchTest = [&](const ModelSong&, const std::string&) {
        ++oneByOne;
        return true;
    };
    const std::vector<ModelSong>* searched = nullptr;
    // The marks are by place in the unsorted list: matched[9] belongs to id 0, which is the first
    // row once sorted.
    s.searchAll = [&](const std::vector<ModelSong>& items, const std::string& q, std::vector<std::uint8_t>& matched) {
        searched = &items;
        ASSERT_EQ(matched.size(), items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(matched[i], 0) << "every mark starts cleared";
            if (items[i].title.find(q) != std::string::npos) matched[i] = 1;
        }
    };
    Model model(std::move(s));
    auto items = tenSongs();  // ids 9 … 0 in the list, sorted 0 … 9
    model.setItems(items);
    struct Case {
        const char* name;
        std::set<std::string> active;
        std::string query;
        std::vector<int> visible;
    };
    // The order matters: a wide search after a narrow one, and the reverse, would expose marks
    // left over from the previous run.
    const Case cases[] = {
        {"every place marked", {}, "song", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"one place: the last in the list, the first row", {}, "song 0", {0}},
        {"a narrower search after a wider one", {}, "song 9", {9}},
        {"a wider one again: the marks of before are gone", {}, "song", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"search and filter together", {"rock"}, "song", {0, 3, 6, 9}},
        {"nothing marked", {"rock"}, "none", {}},
    };
    for (const auto& c : cases) {
        for (const char* id : {"rock", "jazz"}) model.setFilterActive(id, c.active.contains(id));
        model.setQuery(c.query);
        EXPECT_EQ(ids(model.visible()), c.visible) << c.name;
        // The same address means the search ran on the caller's own list and not on a sorted or
        // filtered copy.
        EXPECT_EQ(searched, items.get()) << c.name;
    }
    auto other = std::make_shared<std::vector<ModelSong>>(std::vector<ModelSong>{{20, "song 20"}, {21, "tune 21"}});
    model.setItems(other);
    // The last case left rock on, and neither new song is rock, so song 20 would be hidden by the
    // filter.
    model.setFilterActive("rock", false);
    model.setQuery("song");
    EXPECT_EQ(ids(model.visible()), (std::vector<int>{20})) << "a new list is searched by its own places";
    EXPECT_EQ(searched, other.get());
    EXPECT_EQ(oneByOne, 0);
}

// An item that counts its copies: a picker over a library must not copy it.
struct CopyCountedSong {
    // Declaring the copy operations leaves the type without moves, so an rvalue is copied and
    // counted too. A sort that shuffled the items themselves would therefore show up in copies.
    int id = 0;
    std::string title;
    static inline int copies = 0;
    CopyCountedSong(int i, std::string t) : id(i), title(std::move(t)) {}
    CopyCountedSong(const CopyCountedSong& other) : id(other.id), title(other.title) { ++copies; }
    CopyCountedSong& operator=(const CopyCountedSong& other) {
        id = other.id;
        title = other.title;
        ++copies;
        return *this;
    }
};

TEST(SelectionPickerModelTest, SortingAndFilteringCopyNoItemAndNameTheirPlaceInTheList) {
    using CountedModel = SelectionPickerModel<CopyCountedSong, int>;
    auto songs = std::make_shared<std::vector<CopyCountedSong>>();
    // Titles run against the ids: place 0 has "song 49" and place 45 has "song 4".
    for (int i = 0; i < 50; ++i) songs->emplace_back(i, "song " + std::to_string(49 - i));
    CountedModel model({.keyOf = [](const CopyCountedSong& s) { return s.id; },
                        .searchTest = [](const CopyCountedSong& s, const std::string& q) {
                            return s.title.find(q) != std::string::npos;
                        },
                        .less = [](const CopyCountedSong& a, const CopyCountedSong& b) { return a.title < b.title; }});
    // Reset here because the growing vector has already copied items while the list was filled.
    CopyCountedSong::copies = 0;
    model.setItems(songs);
    for (const char* query : {"", "song", "song 4", "song 49", "nothing"}) {
        model.setQuery(query);
        model.visible();
    }
    // Matches "song 4" and "song 40" to "song 49", which makes the 11 rows expected below.
    model.setQuery("song 4");
    const auto& visible = model.visible();
    model.toggleAllVisible();
    EXPECT_EQ(CopyCountedSong::copies, 0) << "the items are sorted and filtered by their places, never copied";
    ASSERT_EQ(visible.size(), 11u);
    EXPECT_EQ(visible[0].title, "song 4") << "sorted by title";
    EXPECT_EQ(visible.indexAt(0), 45u) << "the row names the item's place in the list it was given";
    // Compares addresses, so an equal copy would not pass.
    EXPECT_EQ(&visible[0], &(*songs)[45]) << "a row is the given item itself";
    EXPECT_EQ(model.selection().size(), 11u);
}

TEST(SelectionPickerModelTest, ConfirmRunsOnceAndAFailureKeepsTheSelection) {
    Model model(setup());
    model.setItems(tenSongs());
    model.toggle(2);
    EXPECT_TRUE(model.beginConfirm());
    EXPECT_FALSE(model.beginConfirm()) << "a second press while busy does nothing";
    model.confirmFailed();
    EXPECT_FALSE(model.busy());
    EXPECT_EQ(model.selection(), std::vector<int>{2});
    // After a failure the model accepts a new attempt, so confirmFailed is what ends the busy
    // state.
    EXPECT_TRUE(model.beginConfirm());
}

}  // namespace
}  // namespace bramet
