#pragma once

// Sets a song's blocks in two columns: tries left shares of 0.5, 0.45 and
// 0.55 of the width and keeps the one whose taller column is shortest (0.5
// unless another gains more than half a pixel). Pure; any thread.

#include <functional>

namespace bramet {

struct TwoColumnPlacement {
    double leftWidth = 0;
    double rightWidth = 0;
    int split = 0;  // first block of the right column
    double height = 0;
    bool operator==(const TwoColumnPlacement&) const = default;
};

// `heightAt(block, width)` is asked at most once per block and distinct width.
TwoColumnPlacement placeTwoColumns(int blockCount, double width, double gap,
                                   const std::function<double(int block, double width)>& heightAt);

}  // namespace bramet
