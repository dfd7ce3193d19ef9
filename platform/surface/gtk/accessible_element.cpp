/*
 * Backs a windowless GTK widget with an ATK accessible whose name, description and actions are
 * read live from a view tree. make_accessible_element attaches a heap Target to the widget under
 * target_key, freed along with the widget, and set_accessible_element_root stores a weak root in
 * it. Each ATK callback goes from the accessible to its widget, then to the Target, then searches
 * the tree for the first accessibility element.
 */
#include "platform/surface/gtk/accessible_element.h"

#include <gtk/gtk-a11y.h>

#include <string>

#include "platform/surface/view.h"

namespace orvane::surface {
namespace {

// What the element stands for, kept on the widget: the window's content, searched when asked,
// since views come and go inside it without the window hearing of it.
struct Target {
  // Weak, so the widget never keeps the content alive; a root that has gone reads as no element at
  // all.
  std::weak_ptr<View> root;
  std::string name, description;  // the texts last given out, kept alive for the caller
};

// Key under which the Target rides on the widget's GObject data; attachment and lookup must use
// the same key.
constexpr const char* target_key = "orvane-accessible-target";

// Null when the accessible no longer has a widget or the widget carries no Target.
Target* target_of(gpointer accessible) {
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible));
  return widget ? static_cast<Target*>(g_object_get_data(G_OBJECT(widget), target_key)) : nullptr;
}

// Searched afresh on each call, so answers follow the tree as it stands now; null when the root
// has expired or holds no element.
std::shared_ptr<View> element_of(gpointer accessible) {
  Target* target = target_of(accessible);
  return target ? find_accessibility_element(target->root.lock()) : nullptr;
}

// 0 with no element, so clients see no actions; otherwise 1 (press) or 2 (press and cancel),
// depending on whether the view offers a cancel action.
gint n_actions(AtkAction* action) {
  std::shared_ptr<View> view = element_of(action);
  if (!view) return 0;
  return view->accessibility().cancel_action ? 2 : 1;
}

// Index 0 is always press and 1 cancel, matching n_actions; with no cancel action, index 1 fails
// the bound and yields null.
const gchar* action_name(AtkAction* action, gint index) {
  if (index < 0 || index >= n_actions(action)) return nullptr;
  return index == 0 ? "press" : "cancel";
}

// The bound check goes through n_actions, which is 0 whenever there is no element, so a stale or
// empty tree makes every index fail here.
gboolean do_action(AtkAction* action, gint index) {
  if (index < 0 || index >= n_actions(action)) return FALSE;
  // Held through the action: cancelling may take the window away.
  std::shared_ptr<View> view = element_of(action);
  return index == 0 ? view->accessibility_perform_press() : view->accessibility_perform_cancel();
}

// The text is kept in the Target so the returned pointer stays valid until the next call; with no
// element the name is empty, not null.
const gchar* name(AtkObject* accessible) {
  Target* target = target_of(accessible);
  if (!target) return nullptr;
  std::shared_ptr<View> view = element_of(accessible);
  target->name = view ? view->accessibility().label : "";
  return target->name.c_str();
}

const gchar* description(AtkObject* accessible) {
  Target* target = target_of(accessible);
  if (!target) return nullptr;
  std::shared_ptr<View> view = element_of(accessible);
  target->description = view ? view->accessibility().help : "";
  return target->description.c_str();
}

// Installed through G_IMPLEMENT_INTERFACE below, so every OrvaneElementAccessible answers ATK's
// action queries.
void action_interface_init(AtkActionIface* iface) {
  iface->get_n_actions = n_actions;
  iface->get_name = action_name;
  iface->do_action = do_action;
}

}  // namespace
}  // namespace orvane::surface

extern "C" {

struct OrvaneElementAccessible {
  GtkWidgetAccessible parent;
};
struct OrvaneElementAccessibleClass {
  GtkWidgetAccessibleClass parent_class;
};
G_DEFINE_TYPE_WITH_CODE(OrvaneElementAccessible, orvane_element_accessible,
                        GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION,
                                              orvane::surface::action_interface_init))
static void orvane_element_accessible_init(OrvaneElementAccessible*) {}
// Overrides the name and description lookups for every instance of this accessible type.
static void orvane_element_accessible_class_init(OrvaneElementAccessibleClass* klass) {
  ATK_OBJECT_CLASS(klass)->get_name = orvane::surface::name;
  ATK_OBJECT_CLASS(klass)->get_description = orvane::surface::description;
}

struct OrvaneElement {
  GtkWidget parent;
};
struct OrvaneElementClass {
  GtkWidgetClass parent_class;
};
G_DEFINE_TYPE(OrvaneElement, orvane_element, GTK_TYPE_WIDGET)
static void orvane_element_init(OrvaneElement* self) {
  // Owns no GdkWindow of its own and lives inside its parent's.
  gtk_widget_set_has_window(GTK_WIDGET(self), FALSE);
}
static void orvane_element_class_init(OrvaneElementClass* klass) {
  // Every OrvaneElement gets the accessible type above and is presented as a push button.
  gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass),
                                       orvane_element_accessible_get_type());
  gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(klass), ATK_ROLE_PUSH_BUTTON);
}

}  // extern "C"

namespace orvane::surface {

GtkWidget* make_accessible_element() {
  GtkWidget* element = GTK_WIDGET(g_object_new(orvane_element_get_type(), nullptr));
  // The destroy notify deletes the Target when the widget's data goes, so the Target lives exactly
  // as long as the widget.
  g_object_set_data_full(G_OBJECT(element), target_key, new Target,
                         [](gpointer target) { delete static_cast<Target*>(target); });
  return element;
}

void set_accessible_element_root(GtkWidget* element, const std::shared_ptr<View>& root) {
  static_cast<Target*>(g_object_get_data(G_OBJECT(element), target_key))->root = root;
}

// Depth first, pre-order: a view that is itself an element wins over its subviews, and earlier
// subviews over later ones; if the second and third children both hold elements, the second's is
// returned.
std::shared_ptr<View> find_accessibility_element(const std::shared_ptr<View>& root) {
  if (!root) return nullptr;
  if (root->accessibility().element) return root;
  for (const std::shared_ptr<View>& subview : root->subviews()) {
    if (auto found = find_accessibility_element(subview)) return found;
  }
  return nullptr;
}

}  // namespace orvane::surface
