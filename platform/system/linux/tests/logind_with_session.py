'''logind's stand-in (python3-dbusmock's template) with the caller's session "auto" there from
the moment the name is owned, as a login manager that starts after the program brings it.

Parameters: "session_lookup_delay", seconds after start before GetSession answers (calls made
earlier wait until then), as a login manager still starting; "session_lookup_unanswered", true
for one that never answers it.'''

import os
import time

import dbus
from gi.repository import GLib

# The template's methods, which python3-dbusmock takes from this module.
from dbusmock.templates.logind import *  # noqa: F401,F403 pylint: disable=wildcard-import
from dbusmock.templates import logind

SESSION_PREFIX = '/org/freedesktop/login1/session/'


def load(mock, parameters):
    logind.load(mock, parameters)
    mock.AddSession('auto', 'seat0', os.getuid(), 'tester', True)
    delay = float(parameters.get('session_lookup_delay', 0))
    unanswered = bool(parameters.get('session_lookup_unanswered', False))
    if not delay and not unanswered:
        return
    answer_at = time.monotonic() + delay

    @dbus.service.method(logind.MAIN_IFACE, in_signature='s', out_signature='o',
                         async_callbacks=('reply', 'error'))
    def get_session(_, session_id, reply, error):  # pylint: disable=unused-argument
        if unanswered:
            return
        path = dbus.ObjectPath(SESSION_PREFIX + session_id)
        wait_ms = max(0, int((answer_at - time.monotonic()) * 1000))
        GLib.timeout_add(wait_ms, lambda: reply(path) and False)

    mock.methods[logind.MAIN_IFACE]['GetSession'] = ('s', 'o', '', get_session)
