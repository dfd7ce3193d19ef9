#include "platform/surface/gtk/gtk_window_renderer.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/surface/gtk/accessible_element.h"
#include "platform/surface/gtk/cairo_painter.h"
#include "platform/surface/gtk/gtk_menu.h"
#include "platform/surface/gtk/work_area.h"
#include "platform/surface/render_context.h"

namespace orvane::surface {
namespace {

Rect rect_of(const GdkRectangle& r) {
  return {{static_cast<double>(r.x), static_cast<double>(r.y)},
          {static_cast<double>(r.width), static_cast<double>(r.height)}};
}

class GtkWindowRenderer : public WindowRenderer {
 public:
  explicit GtkWindowRenderer(bool strip) : strip_(strip) {}

  ~GtkWindowRenderer() override {
    if (observed_) observed_->set_animation_observer(nullptr);
    if (popup_menu_) {
      gtk_widget_destroy(popup_menu_);
      g_object_unref(popup_menu_);
    }
    if (keeps_above_) gdk_window_remove_filter(nullptr, on_x_event, this);
    if (window_) gtk_widget_destroy(window_);
  }

  void update(const Window& window) override {
    model_ = &window;
    observe(window.content_view()->layer());
    if (!gdk_display_get_default()) return;
    bool wanted = window.visible() && (!strip_ || !window.content_view()->subviews().empty());
    if (!window_ && !wanted) return;
    if (!window_) make_window();
    set_accessible_element_root(element_, window.content_view());
    const Rect& frame = window.frame();
    int width = std::max(1, static_cast<int>(std::lround(frame.size.width)));
    int height = std::max(1, static_cast<int>(std::lround(frame.size.height)));
    gtk_window_move(GTK_WINDOW(window_), static_cast<int>(std::lround(frame.origin.x)),
                    static_cast<int>(std::lround(frame.origin.y)));
    gtk_window_resize(GTK_WINDOW(window_), width, height);
    gtk_widget_set_size_request(window_, width, height);
    gtk_window_set_accept_focus(GTK_WINDOW(window_), window.can_become_key());
    if (wanted && !gtk_widget_get_visible(window_)) gtk_widget_show(window_);
    if (!wanted && gtk_widget_get_visible(window_)) gtk_widget_hide(window_);
    gtk_widget_queue_draw(window_);
    if (observed_->animating()) start_frames();
  }

  bool occlusion_visible() const override {
    if (!window_ || !gtk_widget_get_mapped(window_)) return strip_;
    GdkWindow* gdk_window = gtk_widget_get_window(window_);
    return gdk_window && !(gdk_window_get_state(gdk_window) &
                           (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN));
  }

  std::optional<Screen> screen() const override { return primary_screen(); }

  double backing_scale_factor() const override {
    if (window_) return gtk_widget_get_scale_factor(window_);
    auto screen = primary_screen();
    return screen ? screen->backing_scale_factor : 0;
  }

  void pop_up_menu(std::shared_ptr<Menu> menu, Point point) override {
    if (!window_ || !menu || !gtk_widget_get_realized(window_)) return;
    if (popup_menu_) {
      gtk_widget_destroy(popup_menu_);
      g_object_unref(popup_menu_);
    }
    popup_source_ = std::move(menu);
    popup_menu_ = build_gtk_menu(*popup_source_, popup_items_);
    g_object_ref_sink(popup_menu_);
    GdkRectangle anchor{static_cast<int>(point.x), static_cast<int>(point.y), 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(popup_menu_), gtk_widget_get_window(window_), &anchor,
                           GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
  }

 private:
  // Follows the animations of the window's content, replacing the content it followed.
  void observe(const std::shared_ptr<Layer>& layer) {
    if (observed_ == layer) return;
    if (observed_) observed_->set_animation_observer(nullptr);
    observed_ = layer;
    observed_->set_animation_observer([this] { start_frames(); });
  }

  // Frames run only while an animation does: a settled window costs no wake-up.
  void start_frames() {
    if (!window_ || tick_) return;
    tick_ = gtk_widget_add_tick_callback(window_, on_tick, this, nullptr);
  }

  void make_window() {
    // A popup window is placed by us, never managed, and takes no focus.
    window_ = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
    gtk_window_set_focus_on_map(GTK_WINDOW(window_), FALSE);
    gtk_window_set_accept_focus(GTK_WINDOW(window_), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_NOTIFICATION);
    gtk_window_set_keep_above(GTK_WINDOW(window_), TRUE);
    gtk_window_stick(GTK_WINDOW(window_));
    gtk_widget_set_app_paintable(window_, TRUE);
    // Transparency needs a compositor; without one the window keeps its opaque visual and is
    // painted with square corners.
    GdkScreen* screen = gtk_widget_get_screen(window_);
    GdkVisual* visual =
        gdk_screen_is_composited(screen) ? gdk_screen_get_rgba_visual(screen) : nullptr;
    transparent_ = visual != nullptr;
    if (visual) gtk_widget_set_visual(window_, visual);
    gtk_widget_add_events(window_, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(window_, "draw", G_CALLBACK(on_draw), this);
    g_signal_connect(window_, "button-press-event", G_CALLBACK(on_button_press), this);
    keeps_above_ = model_->style().floating && GDK_IS_X11_DISPLAY(gtk_widget_get_display(window_));
    if (keeps_above_) gdk_window_add_filter(nullptr, on_x_event, this);
    element_ = make_accessible_element();
    gtk_container_add(GTK_CONTAINER(window_), element_);
    gtk_widget_show(element_);
  }

  // Without a window manager nothing keeps a floating window above the others: it is raised
  // again whenever one of the application's own managed windows is mapped or restacked (the
  // workspace window brought forward). Popups and menus, which no window manager manages
  // either, never raise it, so a menu opened over it stays on top.
  static GdkFilterReturn on_x_event(GdkXEvent* xevent, GdkEvent*, gpointer self) {
    const XEvent* event = static_cast<const XEvent*>(xevent);
    const bool managed_window_forward =
        (event->type == MapNotify && event->xmap.event == event->xmap.window &&
         !event->xmap.override_redirect) ||
        (event->type == ConfigureNotify && event->xconfigure.event == event->xconfigure.window &&
         !event->xconfigure.override_redirect);
    auto* renderer = static_cast<GtkWindowRenderer*>(self);
    if (managed_window_forward && gtk_widget_get_mapped(renderer->window_)) {
      gdk_window_raise(gtk_widget_get_window(renderer->window_));
    }
    return GDK_FILTER_CONTINUE;
  }

  static gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer self) {
    auto* renderer = static_cast<GtkWindowRenderer*>(self);
    if (renderer->model_) {
      paint_window(cr, *renderer->model_->content_view()->layer(), media_time_now(),
                   renderer->transparent_);
    }
    return TRUE;
  }

  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
    auto* renderer = static_cast<GtkWindowRenderer*>(self);
    if (!renderer->model_ || event->type != GDK_BUTTON_PRESS) return FALSE;
    // Held through the click: the view may close the window that shows it.
    std::shared_ptr<View> content = renderer->model_->content_view();
    View* hit = content->hit_test({event->x, event->y});
    if (!hit) return FALSE;
    std::shared_ptr<View> target = hit->shared_from_this();
    Point origin = target->to_root({0, 0});
    Point local{event->x - origin.x, event->y - origin.y};
    if (event->button == GDK_BUTTON_PRIMARY) target->mouse_down(local);
    if (event->button == GDK_BUTTON_SECONDARY) target->right_mouse_down(local);
    return TRUE;
  }

  // Every frame while animating: ends the animations that are done and repaints, then once
  // more after the last one ended, and stops.
  static gboolean on_tick(GtkWidget* widget, GdkFrameClock*, gpointer self) {
    auto* renderer = static_cast<GtkWindowRenderer*>(self);
    bool animating =
        renderer->model_ &&
        renderer->model_->content_view()->layer()->finish_completed_animations(media_time_now());
    gtk_widget_queue_draw(widget);
    if (animating) return G_SOURCE_CONTINUE;
    renderer->tick_ = 0;
    return G_SOURCE_REMOVE;
  }

  const bool strip_;
  const Window* model_ = nullptr;
  GtkWidget* window_ = nullptr;
  GtkWidget* element_ = nullptr;     // the content's accessibility element, inside window_
  std::shared_ptr<Layer> observed_;  // the content's layer, told to call start_frames
  guint tick_ = 0;                   // the frame callback, while animating
  bool transparent_ = false;         // the window has an alpha channel the screen composites
  bool keeps_above_ = false;         // floating, on X: raised over the application's windows
  std::shared_ptr<Menu> popup_source_;
  GtkWidget* popup_menu_ = nullptr;
  std::vector<GtkWidget*> popup_items_;
};

}  // namespace

std::unique_ptr<WindowRenderer> make_gtk_window_renderer(bool strip) {
  return std::make_unique<GtkWindowRenderer>(strip);
}

std::optional<Screen> primary_screen() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  if (!monitor) return std::nullopt;
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  GdkRectangle workarea = monitor_work_area(monitor);
  Screen screen;
  screen.frame = rect_of(geometry);
  screen.visible_frame = rect_of(workarea);
  screen.backing_scale_factor = gdk_monitor_get_scale_factor(monitor);
  return screen;
}

}  // namespace orvane::surface
