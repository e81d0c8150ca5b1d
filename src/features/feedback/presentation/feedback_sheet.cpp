/*
 * Builds the sheet where a user writes a report, sends it without blocking the window and then
 * gets a code to copy. The constructor draws the form; typing, sending and failures change a few
 * state fields, and refresh() turns those into what the widgets show. send() starts a coroutine
 * that reads the environment and submits the report; its completion either swaps the form for the
 * confirmation or leaves the form with an error text. Callbacks that may outlive the sheet check a
 * shared alive flag first. The free functions gather the dependencies from the provider scope and
 * put the sheet on a host.
 */
#include "features/feedback/presentation/feedback_sheet.hpp"

#include <gtkmm/button.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/entry.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/textview.h>

#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/labeled_text_field.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/segmented_choice.hpp"
#include "core/providers/app_providers.hpp"
#include "core/text/text.hpp"
#include "core/theme/app_icon.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// Handed to the message field as its maxLength; send() does not check the length again.
constexpr int kMessageMaxChars = 4000;

// The @ names refer to colours that this text does not define, so another provider has to define
// them for those rules to take effect.
constexpr const char* kFeedbackSheetCss = R"css(
.feedback-error { background-color: @error_container; color: @on_error_container; border-radius: 12px; padding: 12px; }
.feedback-error label { color: @on_error_container; }
.feedback-note { font-size: 0.85em; }
.feedback-code-card { background-color: @surface_container_high; border-radius: 16px; padding: 16px; }
.feedback-code { font-family: monospace; font-size: 1.6em; font-weight: bold; font-feature-settings: "tnum"; }
.feedback-copied { color: @primary; }
)css";

// A provider added to a style context applies to that one widget and not to its children, so this
// walks down the tree and adds it to each. It reaches just the widgets that exist when it is
// called: run it after the content is built, and again when new content replaces it.
void addCss(Gtk::Widget& widget) {
    // Parsed on the first call, then shared by the widgets of every sheet opened later.
    static Glib::RefPtr<Gtk::CssProvider> provider = [] {
        auto p = Gtk::CssProvider::create();
        p->load_from_data(kFeedbackSheetCss);
        return p;
    }();
    // One step above the application priority, so these rules win where a provider at that
    // priority sets the same property.
    widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (auto* child : container->get_children()) addCss(*child);
    }
}

struct KindTexts {
    TriText label;
    TriText hint;
};

// The bug kind leaves the switch and takes the return below it, which also gives a value outside
// the enum a text. Each TriText holds English, Spanish and Italian in that order.
KindTexts kindTexts(FeedbackKind kind) {
    switch (kind) {
        case FeedbackKind::idea:
            return {{"Your idea", "Tu idea", "La tua idea"},
                    {"What you wish you could do that you can't today", "Qué te gustaría poder hacer que hoy no se puede",
                     "Cosa vorresti poter fare che oggi non si può"}};
        case FeedbackKind::translation:
            return {{"The translation", "La traducción", "La traduzione"},
                    {"The sentence as it is now and how you'd write it, or the language you'd like",
                     "La frase tal como está y cómo la escribirías, o el idioma que te gustaría",
                     "La frase com'è adesso e come la scriveresti, oppure la lingua che vorresti"}};
        case FeedbackKind::bug:
            break;
    }
    return {{"What happened", "Qué ha pasado", "Cosa è successo"},
            {"What you were doing, and what you expected to happen", "Qué estabas haciendo y qué esperabas que pasara",
             "Cosa stavi facendo e cosa ti aspettavi succedesse"}};
}

// Reads the environment, then builds and sends the report; the service and
// the reader live as long as the app, so a sheet closed meanwhile loses nothing.
Task<FeedbackReport> sendReport(std::shared_ptr<FeedbackService> service,
                                std::shared_ptr<FeedbackEnvironmentReader> reader, std::string locale,
                                std::string message, FeedbackKind kind, std::string email) {
    // The parameters are taken by value, so they stay in the coroutine's frame while it is
    // suspended and do not depend on the sheet's fields.
    Task<FeedbackEnvironment> reading = (*reader)(locale);
    FeedbackEnvironment environment = co_await reading;
    // Submitting comes second because the environment is part of the report. An exception from
    // either step ends up in the returned task, where send() handles it.
    Task<FeedbackReport> submitting = service->submit(std::move(message), kind, std::move(environment), std::move(email));
    co_return co_await submitting;
}

void copyToSystemClipboard(const std::string& text) {
    Gtk::Clipboard::get()->set_text(text);
    // set_text() alone offers the text only while the app runs; store() asks for it to be kept, so
    // the code can still be pasted after quitting.
    Gtk::Clipboard::get()->store();
}

}  // namespace

FeedbackSheetDeps feedbackSheetDeps(ProviderScope& scope) {
    // The timer source is passed as a plain pointer, so it has to outlive the sheet, while the
    // service and the reader are co-owned.
    return FeedbackSheetDeps{
        .l10n = scope.get(appMessagesProvider).get(),
        .service = scope.share(feedbackServiceProvider),
        .environment = scope.share(feedbackEnvironmentProvider),
        .timers = &scope.get(timerSourceProvider),
        .copyText = copyToSystemClipboard,
    };
}

Pending<std::optional<bool>> showFeedbackSheet(SheetHost& host, FeedbackSheetDeps deps, FeedbackKind initialKind) {
    // The builder captures by reference and moves `deps` out, so it has to run before this
    // function returns, and only once. The confirmation's Close button ends the sheet with the
    // value true.
    return showBrametBottomSheet<bool>(host, [&](SheetRef<bool> sheet) -> Gtk::Widget& {
        // The content holds its sheet: the host keeps only a weak handle.
        return *Gtk::make_managed<FeedbackSheet>(std::move(deps), initialKind, [sheet] { sheet->close(true); });
    });
}

Pending<std::optional<bool>> showFeedbackSheet(ProviderScope& scope, FeedbackKind initialKind) {
    return showFeedbackSheet(scope.get(sheetHostProvider), feedbackSheetDeps(scope), initialKind);
}

// `_l10n` refers to the object that `_deps` keeps alive, so deps.l10n must not be null. `_deps`
// has to stay declared before `_l10n`: members are initialised in declaration order, and the
// parameter has already been moved from.
FeedbackSheet::FeedbackSheet(FeedbackSheetDeps deps, FeedbackKind initialKind, std::function<void()> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _deps(std::move(deps)),
      _l10n(*_deps.l10n),
      _kind(initialKind),
      _close(std::move(close)) {
    set_name("feedback_sheet");
    // Filled in here so that copyCode() can call it without a check.
    if (!_deps.copyText) _deps.copyText = copyToSystemClipboard;
    buildForm();
}

// Pending callbacks hold their own share of this flag, so they can still read it once the sheet
// itself is gone.
FeedbackSheet::~FeedbackSheet() { *_alive = false; }

void FeedbackSheet::buildForm() {
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    // A segment's position is cast to FeedbackKind and back, so this order has to follow the
    // enum's numeric values; swapping two segments would file reports under the wrong kind.
    const std::vector<SegmentedChoice::Segment> segments = {
        {"bug", pick(_l10n, {"Problem", "Problema", "Problema"})},
        {"idea", pick(_l10n, {"Idea", "Idea", "Idea"})},
        {"translation", pick(_l10n, {"Translation", "Traducción", "Traduzione"})},
    };
    _kinds = Gtk::make_managed<SegmentedChoice>(segments, static_cast<std::size_t>(_kind),
                                                [this](std::size_t i) { setKind(static_cast<FeedbackKind>(i)); },
                                                "feedback_kind_");
    body->pack_start(*_kinds, Gtk::PACK_SHRINK);

    const auto texts = kindTexts(_kind);
    _message = Gtk::make_managed<LabeledTextField>(LabeledTextField::Parts{
        .label = pick(_l10n, texts.label),
        .hint = pick(_l10n, texts.hint),
        .minLines = 4,
        .maxLines = 8,
        .maxLength = kMessageMaxChars,
        .autofocus = true,
        .onChanged = [this](const std::string&) { onTextChanged(); },
    });
    _message->set_name("feedback_message");
    // The false connects onKey ahead of the field's own key handling. Connected after it,
    // Ctrl+Enter could be taken as a new line before onKey saw it.
    _message->field().signal_key_press_event().connect(sigc::mem_fun(*this, &FeedbackSheet::onKey), false);
    body->pack_start(*_message, Gtk::PACK_SHRINK);

    _email = Gtk::make_managed<LabeledTextField>(LabeledTextField::Parts{
        .label = pick(_l10n, {"Email (optional)", "Correo (opcional)", "Email (facoltativa)"}),
        .hint = "",
        .helpText = pick(_l10n, {"Only needed if you want a reply. Without it the report still goes through.",
                                 "Solo hace falta si quieres una respuesta. Sin él, el aviso se envía igualmente.",
                                 "Serve solo se vuoi una risposta. Senza, la segnalazione parte lo stesso."}),
    });
    _email->set_name("feedback_email");
    // Input purpose and hints belong to Gtk::Entry, while field() gives a more general widget; if
    // it is another type, both are skipped.
    if (auto* entry = dynamic_cast<Gtk::Entry*>(&_email->field())) {
        entry->set_input_purpose(Gtk::INPUT_PURPOSE_EMAIL);
        entry->set_input_hints(Gtk::INPUT_HINT_NO_SPELLCHECK);
    }
    _email->field().signal_key_press_event().connect(sigc::mem_fun(*this, &FeedbackSheet::onKey), false);
    // Starts closed; refresh() slides it open once the message is no longer blank, and shut again
    // if the text is deleted.
    _emailRevealer = Gtk::make_managed<Gtk::Revealer>();
    _emailRevealer->set_name("feedback_email_revealer");
    _emailRevealer->set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
    _emailRevealer->set_transition_duration(250);
    _emailRevealer->add(*_email);
    body->pack_start(*_emailRevealer, Gtk::PACK_SHRINK);

    // What travels with a message, said truthfully for this desktop app.
    auto* note = Gtk::make_managed<Gtk::Label>(pick(
        _l10n, {"A few technical details travel with your message: Bramet version, system version and language. "
                "They help me understand the problem and they don't say who you are.",
                "Junto con el mensaje se envían algunos datos técnicos: versión de Bramet, versión del sistema e "
                "idioma. Sirven para entender el problema y no dicen quién eres.",
                "Insieme al messaggio parte qualche dato tecnico: versione di Bramet, versione del sistema e lingua. "
                "Servono a capire il problema e non dicono chi sei."}));
    note->set_name("feedback_note");
    note->set_xalign(0);
    note->set_line_wrap(true);
    note->get_style_context()->add_class("feedback-note");
    note->get_style_context()->add_class("bramet-secondary-text");
    body->pack_start(*note, Gtk::PACK_SHRINK);

    _errorBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    _errorBox->set_name("feedback_error");
    _errorBox->get_style_context()->add_class("feedback-error");
    _errorBox->pack_start(*Gtk::make_managed<AppIcon>("error", 20), Gtk::PACK_SHRINK);
    _errorLabel = Gtk::make_managed<Gtk::Label>();
    _errorLabel->set_name("feedback_error_text");
    _errorLabel->set_xalign(0);
    _errorLabel->set_line_wrap(true);
    _errorBox->pack_start(*_errorLabel, Gtk::PACK_EXPAND_WIDGET);
    body->pack_start(*_errorBox, Gtk::PACK_SHRINK);

    _send = Gtk::make_managed<Gtk::Button>();
    _send->set_name("feedback_send");
    _send->get_style_context()->add_class("suggested-action");
    auto* sendRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    sendRow->set_halign(Gtk::ALIGN_CENTER);
    _sendIcon = Gtk::make_managed<AppIcon>("send", 18);
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_name("feedback_send_spinner");
    // Started once and left running: refresh() only shows or hides it.
    spinner->start();
    _sendSpinner = spinner;
    sendRow->pack_start(*_sendIcon, Gtk::PACK_SHRINK);
    sendRow->pack_start(*_sendSpinner, Gtk::PACK_SHRINK);
    sendRow->pack_start(*Gtk::make_managed<Gtk::Label>(pick(_l10n, {"Send", "Enviar", "Manda"})), Gtk::PACK_SHRINK);
    _send->add(*sendRow);
    _send->set_size_request(-1, 48);
    _send->signal_clicked().connect([this] { send(); });
    body->pack_start(*_send, Gtk::PACK_SHRINK);

    auto* frame = Gtk::make_managed<BrametBottomSheetFrame>(
        _l10n, BrametBottomSheetFrame::Parts{
                   .title = pick(_l10n, {"Write to me", "Escríbeme", "Scrivimi"}),
                   .subtitle = pick(_l10n, {"I read every message myself, and I reply if you leave an address",
                                            "Leo todos los mensajes personalmente y respondo si dejas una dirección",
                                            "Leggo tutto io, e rispondo se mi lasci un indirizzo"}),
                   .body = body});
    _frame = frame;
    pack_start(*frame, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    // These flags have to follow show_all(): set earlier, they would make it skip the error box
    // together with the icon and label inside. Set now, they keep a later show_all() from a parent
    // from revealing what refresh() has hidden.
    _errorBox->set_no_show_all(true);
    _sendSpinner->set_no_show_all(true);
    addCss(*this);
    refresh();
}

// Reached both from the selector's callback and from outside. Only the label and hint of the
// message field change, not the text typed in it.
void FeedbackSheet::setKind(FeedbackKind kind) {
    _kind = kind;
    // The comparison ends the round trip: when the selector made the call it already shows this
    // kind, and is not asked to select it again.
    if (_kinds && _kinds->selected() != static_cast<std::size_t>(kind)) _kinds->select(static_cast<std::size_t>(kind));
    const auto texts = kindTexts(kind);
    if (_message) _message->setLabel(pick(_l10n, texts.label), pick(_l10n, texts.hint));
}

// False while a send is running, for a blank message, and once the confirmation has replaced the
// form, because `_message` is null from then on. The button and Ctrl+Enter both pass through this
// check in send().
bool FeedbackSheet::canSend() const { return !_sending && _message && !text::isBlank(_message->text()); }

void FeedbackSheet::onTextChanged() { refresh(); }

void FeedbackSheet::refresh() {
    // After the swap to the confirmation the form's widgets are gone, and `_emailRevealer`,
    // `_errorBox` and `_errorLabel` are not reset, so this return is what keeps them from being
    // used.
    if (_reportId || !_send) return;
    const bool hasMessage = !text::isBlank(_message->text());
    _emailRevealer->set_reveal_child(hasMessage);
    _send->set_sensitive(canSend());
    _sendIcon->set_visible(!_sending);
    _sendSpinner->set_visible(_sending);
    _errorLabel->set_text(_errorText.value_or(""));
    _errorBox->set_visible(_errorText.has_value());
}

bool FeedbackSheet::onKey(GdkEventKey* event) {
    const bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter;
    // The state is a bit mask, so Ctrl with Shift or Caps Lock counts too.
    if (enter && (event->state & GDK_CONTROL_MASK)) {
        send();
        // Handled even when send() declined, so Ctrl+Enter does not put a line break in the
        // message.
        return true;
    }
    return false;
}

void FeedbackSheet::send() {
    if (!canSend()) return;
    // Without a channel nothing is started: `_sending` stays false, so the form remains usable
    // under the error text.
    if (!_deps.service || !_deps.environment) {
        _errorText = feedbackChannelUnavailableText(_l10n);
        refresh();
        return;
    }
    // Set before the task starts, so a second click or Ctrl+Enter is turned away by canSend(). The
    // redraw also removes the error of an earlier try.
    _sending = true;
    _errorText.reset();
    refresh();
    auto task = sendReport(_deps.service, _deps.environment, _l10n.localeName(), _message->text(), _kind,
                           _email->text());
    // The callback holds the task so that its result can be read on completion, and a copy of
    // `_alive` because `this` may be destroyed by then; the flag is checked before any member.
    task.onDone([this, alive = _alive, task] {
        if (!*alive) {
            task.failed();  // the outcome was seen: the sheet is gone
            return;
        }
        _sending = false;
        try {
            // result() throws if the send failed, which leaves `_reportId` empty; that alone
            // decides below between confirmation and form.
            _reportId = task.result().id;
        } catch (const std::exception&) {
            // Nothing is logged: the message may hold what the user wrote.
            _errorText = pick(_l10n, {"I couldn't send it. Check your connection and try again.",
                                      "No he podido enviarlo. Comprueba la conexión y vuelve a intentarlo.",
                                      "Non sono riuscito a mandarla. Controlla la connessione e riprova."});
        }
        if (_reportId) {
            buildConfirmation();
        } else {
            // The form was never taken down, so the user's text is still there to send again.
            refresh();
        }
    });
}

// Needs `_reportId` to be set. Replaces the form in the same box.
void FeedbackSheet::buildConfirmation() {
    if (_frame) {
        // The form's widgets are managed, so they go with their frame. The pointers are cleared
        // because canSend(), setKind() and refresh() test them to learn whether the form still
        // exists.
        remove(*_frame);
        _frame = nullptr;
        _send = nullptr;
        _message = nullptr;
        _email = nullptr;
        _kinds = nullptr;
    }
    // The first eight characters, so "3f2a91c4-77de" gives "3f2a91c4"; a shorter id is used whole.
    // copyCode() makes the same cut, so change both together or the copied code will differ from
    // the one shown.
    const std::string code = _reportId->substr(0, 8);
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    body->set_name("feedback_confirmation");
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    card->get_style_context()->add_class("feedback-code-card");
    card->pack_start(*Gtk::make_managed<AppIcon>("confirmation_number", 28), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* codeLabel = Gtk::make_managed<Gtk::Label>(code);
    codeLabel->set_name("feedback_report_code");
    codeLabel->set_xalign(0);
    codeLabel->set_selectable(true);
    codeLabel->get_style_context()->add_class("feedback-code");
    auto* caption = Gtk::make_managed<Gtk::Label>(pick(_l10n, {"Report code", "Código del aviso", "Codice della segnalazione"}));
    caption->set_xalign(0);
    caption->get_style_context()->add_class("bramet-secondary-text");
    texts->pack_start(*codeLabel, Gtk::PACK_SHRINK);
    texts->pack_start(*caption, Gtk::PACK_SHRINK);
    card->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    _copy = Gtk::make_managed<Gtk::Button>();
    _copy->set_name("feedback_copy");
    _copy->set_relief(Gtk::RELIEF_NONE);
    _copy->set_valign(Gtk::ALIGN_CENTER);
    _copyIcon = Gtk::make_managed<AppIcon>("content_copy", 22);
    _copy->add(*_copyIcon);
    _copy->set_tooltip_text(pick(_l10n, {"Copy the code", "Copiar el código", "Copia il codice"}));
    _copy->signal_clicked().connect([this] { copyCode(); });
    card->pack_end(*_copy, Gtk::PACK_SHRINK);
    body->pack_start(*card, Gtk::PACK_SHRINK);

    auto* close = Gtk::make_managed<Gtk::Button>(pick(_l10n, {"Close", "Cerrar", "Chiudi"}));
    close->set_name("feedback_close");
    close->set_size_request(-1, 48);
    close->signal_clicked().connect([this] {
        if (_close) _close();
    });
    body->pack_start(*close, Gtk::PACK_SHRINK);

    auto* frame = Gtk::make_managed<BrametBottomSheetFrame>(
        _l10n, BrametBottomSheetFrame::Parts{
                   .title = pick(_l10n, {"Received", "Recibido", "Arrivata"}),
                   .subtitle = pick(_l10n, {"Thank you. If you left an address, I'll write back.",
                                            "Gracias. Si dejaste una dirección, te escribo yo.",
                                            "Grazie. Se hai lasciato un indirizzo, ti scrivo io."}),
                   .body = body});
    _frame = frame;
    pack_start(*frame, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    // The confirmation's widgets are new and do not have the provider yet.
    addCss(*this);
    // The widget that had the focus went away with the form; with it on Close, the keyboard can
    // end the sheet at once.
    close->grab_focus();
}

void FeedbackSheet::copyCode() {
    // Before the confirmation exists there is no code and no button, so the call does nothing.
    if (!_reportId || !_copy) return;
    _deps.copyText(_reportId->substr(0, 8));
    _copyIcon->setIcon("check");
    _copyIcon->get_style_context()->add_class("feedback-copied");
    _copy->set_tooltip_text(pick(_l10n, {"Code copied", "Código copiado", "Codice copiato"}));
    // Without a timer source the check mark stays, and showsCopied() remains false because it
    // looks at the timer handle.
    if (!_deps.timers) return;
    // A new copy starts the two seconds again.
    _copiedTimer = _deps.timers->startOneShot(kCopiedFor, [this, alive = _alive] {
        if (!*alive) return;
        // Dropping the handle is what makes showsCopied() false again; the lines below undo the
        // icon, its colour and the tooltip.
        _copiedTimer.reset();
        _copyIcon->setIcon("content_copy");
        _copyIcon->get_style_context()->remove_class("feedback-copied");
        _copy->set_tooltip_text(pick(_l10n, {"Copy the code", "Copiar el código", "Copia il codice"}));
    });
}

// A provider that throws and one that gives null both count as having no channel, so callers need
// no try block.
bool feedbackChannelAvailable(ProviderScope& scope) {
    try {
        return scope.share(feedbackServiceProvider) != nullptr;
    } catch (const std::exception&) {
        return false;
    }
}

std::string feedbackChannelUnavailableText(const AppLocalizations& l10n) {
    return pick(l10n, {"The reporting channel is not available in this build.",
                       "El canal de avisos no está disponible en esta versión.",
                       "Il canale delle segnalazioni non è disponibile in questa versione."});
}

}  // namespace bramet
