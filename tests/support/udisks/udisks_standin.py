'''A stand-in disk service for tests: the drives and block devices of the disk service's published
interface, with their SMART temperatures, on the bus it is started on (a private system bus).

Drives are given as the JSON parameter "drives" (a list of objects with the arguments of AddDrive by
name) or added at run time through the mock interface:
  AddDrive(name, model, serial, device, ata, supported, enabled, kelvin, updated)
  RemoveDrive(name)
  SetSmart(name, kelvin, updated)
  SetSmartEnabled(name, enabled)
Adding and removing announce the objects as the real service does (InterfacesAdded, InterfacesRemoved);
SetSmart changes the cached values as the service's own refresh does (PropertiesChanged).
'''

import dbus

from dbusmock import MOCK_IFACE, mockobject

BUS_NAME = 'org.freedesktop.UDisks2'
MAIN_OBJ = '/org/freedesktop/UDisks2'
MAIN_IFACE = 'org.freedesktop.UDisks2.Manager'
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

DRIVE_IFACE = 'org.freedesktop.UDisks2.Drive'
ATA_IFACE = 'org.freedesktop.UDisks2.Drive.Ata'
BLOCK_IFACE = 'org.freedesktop.UDisks2.Block'


def drive_path(name):
    return MAIN_OBJ + '/drives/' + name


def block_path(device):
    return MAIN_OBJ + '/block_devices/' + device.rsplit('/', 1)[-1]


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, dbus.Dictionary({'Version': '2.9.4'}, signature='sv'))
    mock.devices = {}
    for d in (parameters or {}).get('drives', []):
        AddDrive(mock, d['name'], d['model'], d.get('serial', ''), d.get('device', ''), d.get('ata', True),
                 d.get('supported', True), d.get('enabled', True), float(d.get('kelvin', 0)),
                 int(d.get('updated', 0)))


@dbus.service.method(MOCK_IFACE, in_signature='ssssbbbdt', out_signature='')
def AddDrive(self, name, model, serial, device, ata, supported, enabled, kelvin, updated):
    path = drive_path(name)
    self.AddObject(path, DRIVE_IFACE, {
        'Model': dbus.String(model, variant_level=1),
        'Serial': dbus.String(serial, variant_level=1),
        'Vendor': dbus.String('', variant_level=1),
        'Id': dbus.String(name, variant_level=1),
        'Rotational': dbus.Boolean(False, variant_level=1),
    }, [])
    if ata:
        mockobject.objects[path].AddProperties(ATA_IFACE, dbus.Dictionary({
            'SmartSupported': dbus.Boolean(supported),
            'SmartEnabled': dbus.Boolean(enabled),
            'SmartTemperature': dbus.Double(kelvin),
            'SmartUpdated': dbus.UInt64(updated),
            'SmartFailing': dbus.Boolean(False),
            'PmSupported': dbus.Boolean(True),
        }, signature='sv'))
        # What would touch the disk: a reader must never call these (see the call log).
        mockobject.objects[path].AddMethods(ATA_IFACE, [
            ('SmartUpdate', 'a{sv}', '', ''),
            ('PmGetState', 'a{sv}', 'y', 'ret = 0'),
        ])
    self.object_manager_emit_added(path)
    if device:
        bpath = block_path(device)
        self.AddObject(bpath, BLOCK_IFACE, {
            'Device': dbus.Array([dbus.Byte(b) for b in device.encode() + b'\0'], signature='y', variant_level=1),
            'Drive': dbus.ObjectPath(path, variant_level=1),
            'Size': dbus.UInt64(1000204886016, variant_level=1),
        }, [])
        self.object_manager_emit_added(bpath)
        self.devices[name] = device


@dbus.service.method(MOCK_IFACE, in_signature='s', out_signature='')
def RemoveDrive(self, name):
    device = self.devices.pop(name, '')
    paths = [block_path(device)] if device else []
    for path in paths + [drive_path(name)]:
        self.object_manager_emit_removed(path)
        self.RemoveObject(path)


@dbus.service.method(MOCK_IFACE, in_signature='sdt', out_signature='')
def SetSmart(self, name, kelvin, updated):
    mockobject.objects[drive_path(name)].UpdateProperties(ATA_IFACE, dbus.Dictionary({
        'SmartTemperature': dbus.Double(kelvin),
        'SmartUpdated': dbus.UInt64(updated),
    }, signature='sv'))


@dbus.service.method(MOCK_IFACE, in_signature='sb', out_signature='')
def SetSmartEnabled(self, name, enabled):
    mockobject.objects[drive_path(name)].UpdateProperties(ATA_IFACE, dbus.Dictionary({
        'SmartEnabled': dbus.Boolean(enabled),
    }, signature='sv'))
