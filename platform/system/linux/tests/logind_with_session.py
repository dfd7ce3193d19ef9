'''logind's stand-in (python3-dbusmock's template) with the caller's session "auto" there from
the moment the name is owned, as a login manager that starts after the program brings it.'''

import os

# The template's methods, which python3-dbusmock takes from this module.
from dbusmock.templates.logind import *  # noqa: F401,F403 pylint: disable=wildcard-import
from dbusmock.templates import logind


def load(mock, parameters):
    logind.load(mock, parameters)
    mock.AddSession('auto', 'seat0', os.getuid(), 'tester', True)
