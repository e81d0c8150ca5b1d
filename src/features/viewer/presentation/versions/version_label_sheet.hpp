#pragma once

// VersionLabelSheet: names a new version (and, when asked, the version the
// song already has), with chips of the usual names and of the labels already
// used in the library, which arrive after the sheet opens. Both answers come
// normalised. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>

#include "core/presentation/widgets/labeled_text_field.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "features/songs/data/score_repository.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

class AppMessages;

struct VersionLabelResult {
    std::optional<std::string> currentLabel;  // only when asked
    std::optional<std::string> label;
    bool operator==(const VersionLabelResult&) const = default;
};

// The five usual names in the language, then the used labels not already
// among them (case aside), in the order given.
std::vector<std::string> versionLabelSuggestions(const AppLocalizations& l, const std::vector<std::string>& used);

class VersionLabelSheet : public Gtk::Box {
public:
    // `usedLabels` asks the library for the labels in use (may be empty: none).
    using UsedLabels = std::function<void(RepositoryDone<std::vector<std::string>>)>;

    static Pending<std::optional<VersionLabelResult>> show(SheetHost& sheets, AppMessages& messages,
                                                           UsedLabels usedLabels, bool askCurrent,
                                                           const std::string& currentHint);

    VersionLabelSheet(AppMessages& messages, SheetRef<VersionLabelResult> sheet, UsedLabels usedLabels,
                      bool askCurrent, const std::string& currentHint);
    ~VersionLabelSheet() override;

    const std::vector<std::string>& suggestions() const { return _suggestions; }

private:
    void showChips();
    void confirm();

    AppMessages& _messages;
    SheetRef<VersionLabelResult> _sheet;
    bool _askCurrent;
    std::vector<std::string> _suggestions;
    LabeledTextField* _label = nullptr;
    LabeledTextField* _current = nullptr;
    Gtk::Box* _chips = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
