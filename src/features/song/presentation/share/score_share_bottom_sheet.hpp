#pragma once

// The song's share sheet: print or save as PDF, the ".cho" file, and the
// lyrics to the clipboard, as action cards ("score_share_print",
// "score_share_chordpro", "score_share_lyrics"). A text version gets all
// three; a PDF version prints its own file (when it has one) and shows the
// ChordPro card dimmed. Each action closes the sheet; a failure ends as an
// "Error: " snack bar of 4 s. Main thread only.
//
//   ScoreShareBottomSheet::show(scope, score);

#include <memory>
#include <optional>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/provider_scope.hpp"
#include "features/songs/domain/models/score.hpp"

namespace bramet {

class ScoreShareBottomSheet {
public:
    // Opens the sheet and returns at once; completes when it closes.
    static Pending<std::optional<bool>> show(ProviderScope& scope, std::shared_ptr<const Score> score);
};

// The save-as chooser the ".cho" file is offered through (tests give a fake).
class FileChooser;
extern const Provider<FileChooser> shareFileChooserProvider;

}  // namespace bramet
