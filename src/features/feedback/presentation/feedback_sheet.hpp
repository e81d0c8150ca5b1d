#pragma once

// The feedback sheet: the kind (problem, idea, translation), the message,
// an optional address, and Send; once the report went through, the
// confirmation with its report code to copy. Esc or a tap outside closes it
// without sending; Ctrl+Enter sends. A send that ends after the sheet closed
// changes nothing on screen. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/box.h>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/providers/timer_source.hpp"
#include "features/feedback/domain/feedback_service.hpp"
#include "features/feedback/presentation/feedback_providers.hpp"
#include "l10n/app_localizations.hpp"

namespace Gtk {
class Button;
class Label;
class Revealer;
}  // namespace Gtk

namespace bramet {

class AppIcon;
class LabeledTextField;
class SegmentedChoice;

struct FeedbackSheetDeps {
    std::shared_ptr<const AppLocalizations> l10n;
    std::shared_ptr<FeedbackService> service;  // none: the channel is not available
    std::shared_ptr<FeedbackEnvironmentReader> environment;
    TimerSource* timers = nullptr;
    // Puts a text on the clipboard (the system's by default).
    std::function<void(const std::string&)> copyText;
};

FeedbackSheetDeps feedbackSheetDeps(ProviderScope& scope);

// Whether this build has a channel to send reports through; without one the
// screens that open the sheet say so before anything is typed.
bool feedbackChannelAvailable(ProviderScope& scope);
std::string feedbackChannelUnavailableText(const AppLocalizations& l10n);

// Opens the sheet on `host`; completes when it closes.
Pending<std::optional<bool>> showFeedbackSheet(SheetHost& host, FeedbackSheetDeps deps,
                                               FeedbackKind initialKind = FeedbackKind::bug);
Pending<std::optional<bool>> showFeedbackSheet(ProviderScope& scope, FeedbackKind initialKind = FeedbackKind::bug);

class FeedbackSheet : public Gtk::Box {
public:
    static constexpr std::chrono::milliseconds kCopiedFor{2000};

    FeedbackSheet(FeedbackSheetDeps deps, FeedbackKind initialKind, std::function<void()> close);
    ~FeedbackSheet() override;

    FeedbackKind kind() const { return _kind; }
    void setKind(FeedbackKind kind);
    bool canSend() const;
    bool sending() const { return _sending; }
    const std::optional<std::string>& errorText() const { return _errorText; }
    const std::optional<std::string>& reportId() const { return _reportId; }
    // The Send button's action.
    void send();
    // The confirmation's copy action.
    void copyCode();
    bool showsCopied() const { return _copiedTimer != nullptr; }

private:
    void buildForm();
    void buildConfirmation();
    void onTextChanged();
    void refresh();
    bool onKey(GdkEventKey* event);

    FeedbackSheetDeps _deps;
    const AppLocalizations& _l10n;
    FeedbackKind _kind;
    std::function<void()> _close;
    bool _sending = false;
    std::optional<std::string> _errorText;
    std::optional<std::string> _reportId;

    Gtk::Widget* _frame = nullptr;
    SegmentedChoice* _kinds = nullptr;
    LabeledTextField* _message = nullptr;
    LabeledTextField* _email = nullptr;
    Gtk::Revealer* _emailRevealer = nullptr;
    Gtk::Box* _errorBox = nullptr;
    Gtk::Label* _errorLabel = nullptr;
    Gtk::Button* _send = nullptr;
    Gtk::Widget* _sendIcon = nullptr;
    Gtk::Widget* _sendSpinner = nullptr;
    Gtk::Button* _copy = nullptr;
    AppIcon* _copyIcon = nullptr;
    std::unique_ptr<TimerHandle> _copiedTimer;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
