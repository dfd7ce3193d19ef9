'''A stand-in screensaver on the name every screensaver answers on, for python3-dbusmock:
active from the start when the parameter "active" says so.'''

BUS_NAME = 'org.freedesktop.ScreenSaver'
MAIN_OBJ = '/org/freedesktop/ScreenSaver'
MAIN_IFACE = 'org.freedesktop.ScreenSaver'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.AddMethods(MAIN_IFACE, [
        ('GetActive', '', 'b', 'ret = self.is_active'),
        ('SetActive', 'b', '', 'self.is_active = args[0]; self.EmitSignal('
                               '"", "ActiveChanged", "b", [self.is_active])'),
    ])
    mock.is_active = bool(parameters.get('active', False))
