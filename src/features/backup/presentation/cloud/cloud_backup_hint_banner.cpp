/*
 * Builds the card that offers another device's newer backup and keeps it in step with the hint
 * controller. Two free functions turn an archive entry into the title and the dated sentence; the
 * widget tree is assembled once in the constructor, and update() refills its texts. The buttons do
 * not hide the card themselves: they change the controller's state, whose change signal leads back
 * to update(), which hides the card when no entry is left. A language change takes the same path,
 * so texts that depend on the language are set in update() and not in the constructor.
 */
#include "features/backup/presentation/cloud/cloud_backup_hint_banner.hpp"

#include <ctime>

#include "core/presentation/widgets/screen_css.hpp"
#include "core/text/text.hpp"
#include "core/utils/short_date.hpp"
#include "features/backup/presentation/cloud/cloud_backup_hint_controller.hpp"
#include "l10n/app_messages.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

constexpr const char* kCloudBackupHintBannerCss = R"(
.cloud-hint-card { background-color: @surface_container_high; border-radius: 16px;
                   border: 1px solid @outline_variant; box-shadow: 0 2px 6px alpha(black, 0.18);
                   padding: 14px 16px 10px 16px; }
.cloud-hint-icon { color: @primary; }
.cloud-hint-title { color: @on_surface; font-weight: 600; }
.cloud-hint-body { color: @on_surface_variant; }
.cloud-hint-dismiss { color: @primary; background: none; border: none; box-shadow: none; }
.cloud-hint-sync { color: @on_primary; background: @primary; border: none; box-shadow: none;
                   border-radius: 18px; padding: 4px 16px; }
.cloud-hint-dismiss:focus, .cloud-hint-sync:focus { outline: 2px solid @primary; outline-offset: 2px; }
)";

// Past this many UTF-16 units a device name is cut: the card keeps room for
// the rest of the sentence whatever another device calls itself.
constexpr std::size_t kNameUnits = 40;

// Works byte by byte, which cannot split a character: in UTF-8 these three codes do not occur
// inside a multi-byte sequence. Each one becomes one space, so the length stays the same and
// "\r\n" leaves two spaces.
std::string oneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    }
    return text;
}

// The day depends on the time zone of this computer: an archive written at 23:30 UTC on 4 January
// falls on 5 January at UTC+2. The C fields need shifting, as tm_year counts from 1900 and tm_mon
// from 0: 125, 0 and 5 become 5 January 2025.
std::chrono::year_month_day hintLocalDayOf(const DateTime& time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(time.instant()));
    std::tm tm{};
    localtime_r(&seconds, &tm);
    return std::chrono::year_month_day{std::chrono::year(tm.tm_year + 1900),
                                       std::chrono::month(static_cast<unsigned>(tm.tm_mon + 1)),
                                       std::chrono::day(static_cast<unsigned>(tm.tm_mday))};
}

}  // namespace

std::string cloudBackupHintTitle(const AppLocalizations& l, const CloudBackupEntry& entry) {
    std::string name = entry.metadata ? oneLine(text::trim(entry.metadata->deviceName)) : std::string();
    // An entry without metadata and one whose name is only blanks both end here, so the sentence
    // does not start with an empty name.
    if (text::isBlank(name)) {
        name = pick(l, {"Unknown origin", "Origen desconocido", "Provenienza sconosciuta"});
    } else if (text::utf16Length(name) > kNameUnits) {
        // Cuts to 39 units because the ellipsis takes one itself: a name of 41 units ends up with
        // at most 40, while one of exactly 40 stays whole. Trimming after the cut avoids a gap
        // before the ellipsis when the cut falls just behind a space.
        name = text::trimRight(text::cutUtf16(name, kNameUnits - 1)) + "…";
    }
    return name + pick(l, {" has a newer backup", " tiene una copia más reciente", " ha un backup più recente"});
}

std::string cloudBackupHintBody(const AppLocalizations& l, const CloudBackupEntry& entry) {
    return pick(l, {"From ", "Del ", "Del "}) + formatMediumDate(l.localeName(), hintLocalDayOf(entry.modifiedTime)) +
           pick(l, {". You can bring this device in line, or leave it.",
                    ". Puedes poner este dispositivo al día, o dejarlo así.",
                    ". Puoi allineare questo dispositivo, oppure lasciar perdere."});
}

CloudBackupHintBanner::CloudBackupHintBanner(CloudBackupHintController& controller, AppMessages& messages,
                                             std::function<void()> onSync)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _controller(controller),
      _messages(messages),
      _onSync(std::move(onSync)) {
    set_name("cloud_backup_hint_banner");
    installScreenCss(*this, "cloud-hint", kCloudBackupHintBannerCss);
    _card.set_name("cloud_hint_card");
    // Without a visible window the event box still receives pointer events but paints no
    // background of its own, so the rounded corners of the content inside are not set on a square.
    _card.set_visible_window(false);
    _content.get_style_context()->add_class("cloud-hint-card");
    _icon.set_from_icon_name("emblem-synchronizing-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
    _icon.set_valign(Gtk::ALIGN_START);
    _icon.get_style_context()->add_class("cloud-hint-icon");
    _title.set_name("cloud_hint_title");
    _title.get_style_context()->add_class("cloud-hint-title");
    _title.set_xalign(0);
    _title.set_ellipsize(Pango::ELLIPSIZE_END);
    _title.set_single_line_mode(true);
    _body.set_name("cloud_hint_body");
    _body.get_style_context()->add_class("cloud-hint-body");
    _body.set_xalign(0);
    _body.set_line_wrap(true);
    // Falls back to breaking inside a word when a single word is wider than the card.
    _body.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    _texts.pack_start(_title, Gtk::PACK_SHRINK);
    _texts.pack_start(_body, Gtk::PACK_SHRINK);
    _top.pack_start(_icon, Gtk::PACK_SHRINK);
    _top.pack_start(_texts, Gtk::PACK_EXPAND_WIDGET);
    _dismiss.set_name("cloud_hint_dismiss");
    _dismiss.get_style_context()->add_class("cloud-hint-dismiss");
    _sync.set_name("cloud_hint_sync");
    _sync.get_style_context()->add_class("cloud-hint-sync");
    _actions.set_halign(Gtk::ALIGN_END);
    _actions.pack_start(_dismiss, Gtk::PACK_SHRINK);
    _actions.pack_start(_sync, Gtk::PACK_SHRINK);
    _content.pack_start(_top, Gtk::PACK_SHRINK);
    _content.pack_start(_actions, Gtk::PACK_SHRINK);
    _card.add(_content);
    pack_start(_card, Gtk::PACK_SHRINK);
    // Shows the children explicitly, because set_no_show_all() below makes a show_all() on the
    // banner do nothing, for its children as well.
    _card.show_all();

    _dismiss.signal_clicked().connect([this] { _controller.dismiss(); });
    _sync.signal_clicked().connect([this] {
        // The hint is cleared before the callback runs, so the card is already withdrawn when the
        // screen's action starts. An empty callback is allowed and leaves only the clearing.
        _controller.clear();
        if (_onSync) _onSync();
    });
    _subscriptions += _controller.state().signalChanged().connect([this](const auto&) { update(); });
    _subscriptions += _messages.signalChanged().connect([this](const auto&) { update(); });
    set_no_show_all(true);
    // The signals report changes only, so the hint that already exists at construction has to be
    // read once here.
    update();
}

// Safe to repeat: it rewrites every text from the current entry and language and keeps no state of
// its own. With no entry it returns before touching the labels, which keep their old text while
// hidden.
void CloudBackupHintBanner::update() {
    const auto& entry = _controller.value().entry;
    if (!entry) {
        hide();
        return;
    }
    const AppLocalizations& l = _messages.current();
    _title.set_text(cloudBackupHintTitle(l, *entry));
    // The label is a single line that may be ellipsized to fit the width; the tooltip gives the
    // title as composed, including any cut already made to the name.
    _title.set_tooltip_text(_title.get_text());
    _body.set_text(cloudBackupHintBody(l, *entry));
    _dismiss.set_label(pick(l, {"Not now", "Ahora no", "Non ora"}));
    _sync.set_label(pick(l, {"Sync", "Sincronizar", "Sincronizza"}));
    show();
}

}  // namespace bramet
