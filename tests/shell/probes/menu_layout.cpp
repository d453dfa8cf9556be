/*
 * Builds a dbusmenu GetLayout request and flattens its reply. Only the root's direct children are
 * read, and each becomes its label (or "---" for a separator) paired with its item id.
 */
#include "menu_layout.h"

namespace morvane::testing {

GVariant* whole_menu_layout_request() {
  const char* no_properties[] = {nullptr};
  // Parent id 0 is the root and depth -1 asks for every level. An empty property list asks for
  // every property.
  return g_variant_new("(ii^as)", 0, -1, no_properties);
}

std::vector<std::pair<std::string, int>> menu_items(GVariant* layout_reply) {
  std::vector<std::pair<std::string, int>> out;
  guint revision;
  GVariant* root;
  // The reply is (revision, (id, properties, children)). Child 2 of the root tuple is the array of
  // variant-wrapped children.
  g_variant_get(layout_reply, "(u@(ia{sv}av))", &revision, &root);
  GVariant* children = g_variant_get_child_value(root, 2);
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    gint32 id;
    GVariant* props;
    GVariant* grand;
    g_variant_get(child, "(i@a{sv}@av)", &id, &props, &grand);
    const char* text = nullptr;
    const char* type = nullptr;
    g_variant_lookup(props, "label", "&s", &text);
    g_variant_lookup(props, "type", "&s", &type);
    // An item without a label gives an empty string.
    out.emplace_back(type && std::string(type) == "separator" ? "---" : (text ? text : ""), id);
    g_variant_unref(props);
    g_variant_unref(grand);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
  g_variant_unref(root);
  return out;
}

}  // namespace morvane::testing
