#pragma once

// A floating panel the user drags around its area; dropped, it snaps to the
// nearer side, open or tucked (a strip of `peek` pixels left showing). A tap
// on a tucked panel brings it out for 5 seconds; each notification of the
// auto-tuck signal tucks it. Its side and height are stored under the
// preference key ("right:0.2500") and restored at the next start. While it
// shows, its rectangle is offered to the platform as an area free of system
// gestures. Main thread only.
//
// Put it over a screen as a layer of a Gtk::Overlay with pass-through set:
// it lays itself out over the whole area and takes input only on the panel.

#include <gtkmm/container.h>
#include <gtkmm/eventbox.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <sigc++/signal.h>

#include "core/layout/animator.hpp"
#include "core/presentation/widgets/draggable_corner_panel_exclusion.hpp"
#include "core/presentation/widgets/draggable_corner_panel_geometry.hpp"
#include "core/providers/timer_source.hpp"

namespace bramet {

class PreferencesStore;

class DraggableCornerPanel : public Gtk::Container {
public:
    // Builds the panel's content (a managed widget), told whether the panel
    // is tucked and on which side it rests.
    using Builder = std::function<Gtk::Widget&(bool peeking, PanelSide side)>;

    struct Inputs {
        double width = 240;
        double margin = 16;
        double peek = 48;  // 0 or less: the panel never tucks
        double bottomReserve = 80;
        std::string preferenceKey;
    };

    DraggableCornerPanel(Inputs inputs, Builder builder, std::shared_ptr<PreferencesStore> preferences,
                         const PlatformChannels& channels, TimerSource& timers);
    ~DraggableCornerPanel() override;

    // Each emission asks the panel to tuck; none: no signal.
    void setAutoTuckSignal(sigc::signal<void()>* signal);

    // The place the panel is moving to (or rests at), its side and state.
    PanelPoint targetPosition() const;
    PanelSide side() const { return _side; }
    bool isPeeking() const;
    bool isRevealed() const { return _revealed; }
    bool isDragging() const { return _dragging; }
    // Whether the stored spot has been read (tests wait for it).
    bool restored() const { return _restoreDone; }
    Gtk::Widget& panelFrame() { return _frame; }
    const PanelGeometry& geometry() const { return _geometry; }

protected:
    void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
    void on_add(Gtk::Widget* child) override;
    void on_remove(Gtk::Widget* child) override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void restore();
    void rebuildContent();
    void moveTo(PanelPoint target, bool animate);
    void remember();
    void reveal();
    void tuck();
    void updateGestureExclusion();
    void onDragBegin(double x, double y);
    void onDragUpdate(double dx, double dy);
    void onDragEnd();
    void startDragging();

    Inputs _inputs;
    Builder _builder;
    std::shared_ptr<PreferencesStore> _preferences;
    SystemGestureExclusion _exclusion;
    TimerSource& _timers;

    Gtk::EventBox _frame;
    Gtk::Widget* _content = nullptr;
    std::optional<std::pair<bool, PanelSide>> _builtFor;

    PanelGeometry _geometry;
    std::optional<PanelPoint> _position;  // none: the resting position
    std::optional<PanelRestingSpot> _restoredSpot;
    PanelSide _side = PanelSide::right;
    bool _dragging = false;
    bool _revealed = false;
    bool _restoreDone = false;
    std::unique_ptr<TimerHandle> _revealTimer;

    // What is drawn now; an animation moves it towards the target.
    std::optional<PanelPoint> _shown;
    PanelPoint _animationFrom;
    Animator _motion;

    GtkGesture* _drag = nullptr;
    bool _pressOnPanel = false;
    bool _tapWhilePeeking = false;
    double _lastDx = 0, _lastDy = 0;

    sigc::connection _tuckConnection;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

    friend void cornerDragBegin(GtkGestureDrag*, double, double, gpointer);
    friend void cornerDragUpdate(GtkGestureDrag*, double, double, gpointer);
    friend void cornerDragEnd(GtkGestureDrag*, double, double, gpointer);
};

}  // namespace bramet
