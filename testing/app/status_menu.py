#!/usr/bin/python3
"""The status item's menu, used as a panel uses it: finds the StatusNotifierItem through the
watcher on the session bus, reads its com.canonical.dbusmenu layout and sends a click; and the
icon a panel draws for the item.

  status_menu.py list              prints the items as JSON: [{"id", "label", "enabled", "visible", "type"}]
  status_menu.py activate LABEL    clicks the visible, enabled item with that label (mnemonic
                                   underscores ignored); exits 1 when there is none
  status_menu.py icon              prints the item's icon as JSON: {"name", "theme_path"}
"""

import json
import sys
import time

import dbus

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"


def item_address(bus):
    watcher = bus.get_object(WATCHER, "/StatusNotifierWatcher")
    items = watcher.Get(WATCHER, "RegisteredStatusNotifierItems",
                        dbus_interface=dbus.PROPERTIES_IFACE)
    if not items:
        sys.exit("status_menu: no status item is registered")
    # "bus-name/object/path", or a bus name alone for the default path.
    name, _, path = str(items[-1]).partition("/")
    return name, "/" + path if path else "/StatusNotifierItem"


def icon(bus):
    name, path = item_address(bus)
    item = bus.get_object(name, path)
    return {key: str(item.Get(ITEM, prop, dbus_interface=dbus.PROPERTIES_IFACE))
            for key, prop in (("name", "IconName"), ("theme_path", "IconThemePath"))}


def menu_object(bus):
    name, path = item_address(bus)
    item = bus.get_object(name, path)
    menu_path = item.Get(ITEM, "Menu", dbus_interface=dbus.PROPERTIES_IFACE)
    return dbus.Interface(bus.get_object(name, menu_path), MENU)


def flatten(layout, found):
    item_id, properties, children = layout
    if item_id != 0:
        found.append({
            "id": int(item_id),
            "label": str(properties.get("label", "")).replace("_", ""),
            "enabled": bool(properties.get("enabled", True)),
            "visible": bool(properties.get("visible", True)),
            "type": str(properties.get("type", "standard")),
        })
    for child in children:
        flatten(child, found)
    return found


def items(menu):
    # A panel announces the menu's opening first; the item may refresh it then.
    menu.AboutToShow(0)
    _, layout = menu.GetLayout(0, -1, dbus.Array([], signature="s"))
    return flatten(layout, [])


def main(argv):
    bus = dbus.SessionBus()
    if argv[1:2] == ["icon"]:
        print(json.dumps(icon(bus)))
        return 0
    menu = menu_object(bus)
    if argv[1:2] == ["list"]:
        print(json.dumps(items(menu)))
        return 0
    if argv[1:2] == ["activate"] and len(argv) == 3:
        for item in items(menu):
            if item["label"] == argv[2] and item["visible"] and item["enabled"]:
                menu.Event(item["id"], "clicked", dbus.Int32(0, variant_level=1),
                           dbus.UInt32(int(time.time())))
                return 0
        print(f"status_menu: no enabled item labelled {argv[2]!r}", file=sys.stderr)
        return 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
