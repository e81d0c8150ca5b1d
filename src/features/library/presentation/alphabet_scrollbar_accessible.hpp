#pragma once

// The letter rail as screen readers see it: one button per cell, named
// "Letter A" (in the app's language) with its hint as description, enabled
// only when the letter has rows, selected while it is the current cell, and
// a "click" action that jumps to the letter. The rail draws its cells
// itself, so GTK cannot find them: this accessible lists them.

#include <glib-object.h>

namespace bramet {

// The accessible type to give the rail's widget class; registered once.
GType alphabetScrollbarAccessibleType();

}  // namespace bramet
