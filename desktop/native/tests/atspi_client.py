#!/usr/bin/env python3
"""An assistive technology's view of one process, over the accessibility bus.

usage: atspi_client.py PID NAME [ACTION]
Finds the push button called NAME in the application with the process id PID and prints one
JSON line: {"found": bool, "description": ..., "actions": [...]}, and with ACTION also
"done": whether that action was offered and asked for (the bus answers before the application
takes it, so the answer says nothing of the effect).
"""
import json
import sys
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def find(node, name, depth=0):
    if node is None or depth > 16:
        return None
    try:
        if node.get_role() == Atspi.Role.PUSH_BUTTON and node.get_name() == name:
            return node
        count = node.get_child_count()
    except gi.repository.GLib.Error:
        return None
    for i in range(count):
        found = find(node.get_child_at_index(i), name, depth + 1)
        if found:
            return found
    return None


def main():
    warnings.simplefilter("ignore", DeprecationWarning)
    pid, name = int(sys.argv[1]), sys.argv[2]
    wanted = sys.argv[3] if len(sys.argv) > 3 else None
    desktop = Atspi.get_desktop(0)
    button = None
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            button = find(app, name)
            break
    if button is None:
        print(json.dumps({"found": False}), flush=True)
        return
    action = button.get_action_iface()
    names = [action.get_action_name(i) for i in range(action.get_n_actions())] if action else []
    reply = {"found": True, "description": button.get_description(), "actions": names}
    if wanted is not None:
        reply["done"] = wanted in names and action.do_action(names.index(wanted))
    print(json.dumps(reply), flush=True)


main()
