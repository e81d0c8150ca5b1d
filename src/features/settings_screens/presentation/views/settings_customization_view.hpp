#pragma once

// The customization screen ("/settings/customization"): the viewer's
// defaults for songs without their own settings, over a live preview of a
// sample song. The preview has a settings holder of its own that follows
// the app defaults, so an open song keeps its settings; the controls sit in
// a sheet dragged between 20 % and 80 % of the height (Alt+Up/Down too).
// Main thread only.

#include <functional>
#include <memory>
#include <optional>

#include <gtkmm/overlay.h>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/router/route_state.hpp"
#include "features/settings/presentation/widgets/settings_page.hpp"

namespace Gtk {
class Button;
class Label;
class Scale;
}  // namespace Gtk

namespace bramet {

class ChordProViewer;
class Score;
class ViewerSettingsNotifier;

Gtk::Widget* buildSettingsCustomizationRoutePage(const RouteState& state, ProviderScope& scope);

// The sample song of the preview, built once per run.
std::shared_ptr<const Score> customizationMockScore();
// The subtitle of the notation row: the degree reading when set, else the letter names.
std::string notationLabel(const AppLocalizations& l10n, ChordNotation notation);
std::string instrumentLabel(const AppLocalizations& l10n, InstrumentMode mode);
// The size shown beside "Font size": the size scaled by the text scale, rounded.
int shownFontSize(double size, double textScale);

// The preview under a sheet that can be dragged between 20 % and 80 % of the height.
class DraggableSheetLayout : public Gtk::Overlay {
public:
    static constexpr double kMin = 0.2, kInitial = 0.5, kMax = 0.8;

    DraggableSheetLayout(Gtk::Widget& under, Gtk::Widget& sheet, Gtk::Widget& handle);
    double fraction() const { return _fraction; }
    void setFraction(double fraction);

protected:
    bool on_get_child_position(Gtk::Widget* widget, Gdk::Rectangle& allocation) override;

private:
    Gtk::Widget& _sheet;
    double _fraction = kInitial;
    std::optional<double> pointerRootY() const;

    double _dragStart = kInitial;
    std::optional<double> _dragStartY;
    Glib::RefPtr<Gtk::GestureDrag> _drag;
};

class SettingsCustomizationView : public SettingsPage {
public:
    struct Deps {
        SettingsPageDeps page;
        SheetHost& sheets;
        // Builds the preview's viewer over the holder given (the preview's own).
        std::function<Gtk::Widget*(ViewerSettingsNotifier&)> preview;
        std::function<std::shared_ptr<ViewerSettingsNotifier>()> makeViewerSettings;
        std::function<double()> textScale;
    };

    explicit SettingsCustomizationView(Deps deps);
    ~SettingsCustomizationView() override;

    ViewerSettingsNotifier* previewSettings() { return _previewSettings.get(); }
    // The preview's holder, to tell when it is gone (tests).
    std::weak_ptr<ViewerSettingsNotifier> previewSettingsHolder() const { return _previewSettings; }
    DraggableSheetLayout* layout() { return _layout; }
    void openInstrumentPicker();
    void openNotationPicker();
    void openPdfPicker();

protected:
    Gtk::Widget* buildContent(const AppSettings& settings, const AppLocalizations& l10n) override;
    bool refreshInPlace(const AppSettings& settings) override;

private:
    Gtk::Widget* fontSizeTile(const AppSettings& settings, const AppLocalizations& l10n);
    Gtk::Widget* sections(const AppSettings& settings, const AppLocalizations& l10n);
    void updateFontRow(double size);
    void setSize(double size);

    Deps _custom;
    std::shared_ptr<ViewerSettingsNotifier> _previewSettings;
    DraggableSheetLayout* _layout = nullptr;
    Gtk::Box* _sectionsSlot = nullptr;
    Gtk::Widget* _sheetList = nullptr;
    Gtk::Scale* _slider = nullptr;
    Gtk::Label* _sizeNumber = nullptr;
    Gtk::Button* _reset = nullptr;
    Gtk::Button* _minus = nullptr;
    Gtk::Button* _plus = nullptr;
    bool _syncingSlider = false;
    std::optional<AppSettings> _shown;
};

}  // namespace bramet
