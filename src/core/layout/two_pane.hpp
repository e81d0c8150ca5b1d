#pragma once

// The wide form's page of a tab: the list column (400 pixels, 420 from a
// layout width of 1000) beside the pane, with a 1-pixel divider. The pane
// widens over the list and comes back (expand, collapse), and the list
// column's content is exchanged with a shift when live mode starts or ends.
// The moves are drawn from pictures of both sides taken when they start, so
// the new content is laid out once at its final size; the pictures go when
// the move ends, when the next starts and with the layout. The list column
// is unmapped while the widened pane covers it. Main thread only.

#include <optional>
#include <string>

#include <cairomm/surface.h>
#include <gtkmm/box.h>
#include <gtkmm/container.h>
#include <gtkmm/label.h>

#include "core/layout/animator.hpp"
#include "core/layout/pane_frame.hpp"
#include "core/layout/pane_scope.hpp"
#include "core/layout/pane_tab_slide.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/router/route_state.hpp"
#include "l10n/pick.hpp"

namespace bramet {

class TwoPaneLayout : public Gtk::Container {
public:
    static constexpr int kMoveMs = 400;

    // `pane` goes into the layout's PaneScope of `tab`.
    TwoPaneLayout(PaneTab tab, PaneExpandedNotifier& expanded, Gtk::Widget& list, Gtk::Widget& pane,
                  std::string listIdentity = "list");
    ~TwoPaneLayout() override;

    PaneTab tab() const { return _tab; }
    Gtk::Widget& list() { return *_list; }
    PaneScope& pane() { return _pane; }
    const std::string& listIdentity() const { return _identity; }

    // A widened state is ignored while the pane is empty, and reset.
    void setPaneEmpty(bool empty);
    bool paneEmpty() const { return _paneEmpty; }
    // Puts `list` in the column in place of the old one; a new identity
    // shifts forward, or back when it is exactly "list".
    void setList(Gtk::Widget& list, std::string identity);

    bool expanded() const { return _expanded; }
    std::optional<PaneMove> runningMove() const { return _move; }
    bool hasOldLeft() const { return static_cast<bool>(_oldLeft); }
    bool hasOldRight() const { return static_cast<bool>(_oldRight); }
    PaneFrame frame() const;

    // Tests step the moves by hand (Animator::tickAt) instead of the frame clock.
    void driveMovesByHand() { _byHand = true; }
    Animator& moveAnimator() { return _animator; }

protected:
    void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
    void on_add(Gtk::Widget* child) override;
    void on_remove(Gtk::Widget* child) override;
    GType child_type_vfunc() const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    // The two panes never hold the window wide: below the wide threshold the
    // form turns narrow, so the window keeps its own minimum of 360 px.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;

private:
    void onExpandedChanged(bool value);
    void start(PaneMove move);
    void dropPictures();
    void updateListShown();
    void paintPicture(const Cairo::RefPtr<Cairo::Context>& cr, const Cairo::RefPtr<Cairo::ImageSurface>& picture,
                      const PanePicture& at, double height) const;
    void paintPane(const Cairo::RefPtr<Cairo::Context>& cr, const PaneFrame& f, double height);

    PaneTab _tab;
    PaneExpandedNotifier& _expandedNotifier;
    Gtk::Widget* _list;
    PaneScope _pane;
    std::string _identity;
    bool _paneEmpty = false;
    bool _expanded;
    std::optional<PaneMove> _move;
    Animator _animator;
    bool _byHand = false;
    Cairo::RefPtr<Cairo::ImageSurface> _oldLeft;
    Cairo::RefPtr<Cairo::ImageSurface> _oldRight;
    Cairo::RefPtr<Cairo::ImageSurface> _listPicture;  // expand and collapse only
    double _oldRightWidth = 0;
    PaneTabSlide* _slide = nullptr;
    sigc::connection _expandedConnection;
    sigc::connection _slideConnection;
    sigc::connection _collapseIdle;
};

// The pane's face while nothing is picked: the logo, the app name and `text`.
class EmptyPane : public Gtk::Box {
public:
    EmptyPane(ProviderScope& scope, const TriText& text);
    Gtk::Label& message() { return *_message; }

private:
    Gtk::Label* _message;
};

// The wide shells' pages and their pane pages (see app_route_table.cpp).
Gtk::Widget* buildWideLibraryShellPage(const RouteState& state, ProviderScope& scope);
Gtk::Widget* buildWideSetlistsShellPage(const RouteState& state, ProviderScope& scope);
Gtk::Widget* buildWideLibraryEmptyPane(const RouteState& state, ProviderScope& scope);
Gtk::Widget* buildWideSetlistsEmptyPane(const RouteState& state, ProviderScope& scope);

}  // namespace bramet
