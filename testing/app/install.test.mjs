// scripts/install as a person runs it, into the desktop's throw-away home: the test build
// installed (--build, so no release build here), its desktop entry validated, the entry's
// program started as a desktop starts it (the installed launcher, running the installed
// version, its window of the entry's StartupWMClass), then removed: every file it placed and
// every version an update added goes, the rest of the home, the data folder and the saved
// sign-in stay, until --remove-data.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { once } from 'node:events';
import { existsSync, lstatSync, mkdirSync, readdirSync, readFileSync, readlinkSync, renameSync,
  symlinkSync, writeFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { after, before, test } from 'node:test';
import { Desktop } from './desktop.mjs';
import { until } from './processes.mjs';

const projectRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const run = promisify(execFile);
const version = readFileSync(join(projectRoot, 'CMakeLists.txt'), 'utf8')
  .match(/^project\(orvane VERSION ([\d.]+)/m)[1];

let desktop;
let home;
let root;
let entry;
before(async () => {
  desktop = await Desktop.start();
  home = desktop.home;
  root = join(home, '.local/share/orvane');
  entry = join(home, '.local/share/applications/com.orvane.desktop.desktop');
});
after(() => desktop?.stop());

function install(args, { path = desktop.env.PATH } = {}) {
  return run(join(projectRoot, 'scripts/install'), args,
    { cwd: projectRoot, env: { ...desktop.env, PATH: path } });
}

// Every path under the home (links not followed), relative to it.
function listing(folder = home) {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    const inner = lstatSync(path).isDirectory() ? listing(path) : [];
    return [relative(home, path), ...inner];
  }).sort();
}
const without = (paths, gone) => paths.filter((path) => !gone.includes(path));

const entryKeys = () => Object.fromEntries(readFileSync(entry, 'utf8').split('\n')
  .filter((line) => line.includes('=')).map((line) => line.split(/=(.*)/s).slice(0, 2)));
const versions = () => readdirSync(join(root, 'versions'));
const pngSize = (file) => {
  const png = readFileSync(file);
  return [png.readUInt32BE(16), png.readUInt32BE(20)];
};

// The home before the install, and what the first install placed.
let homeBefore;
let placed;
let installed;

test('installed from the test build: the tree, the launcher link, the icon and a valid entry', async () => {
  homeBefore = listing();
  const { stdout } = await install(['--build', desktop.build.dir]);
  assert.match(stdout, /\.local\/bin is not on PATH/);
  placed = without(listing(), homeBefore);
  installed = readlinkSync(join(root, 'current')).replace(/^versions\//, '');
  assert.match(installed, new RegExp(`^${version.replaceAll('.', '\\.')}-[0-9a-f]{12}$`));
  const icons = [48, 128, 256].flatMap((size) => [`${size}x${size}`, `${size}x${size}/apps`,
    `${size}x${size}/apps/com.orvane.desktop.png`]).map((path) => `.local/share/icons/hicolor/${path}`);
  const tree = ['', '/bin', '/bin/orvane', '/current', '/made-folders', '/versions',
    ...['', '/bin', '/bin/libexec', '/bin/libexec/ArtDecoder', '/bin/orvane']
      .map((path) => `/versions/${installed}${path}`)].map((path) => `.local/share/orvane${path}`);
  assert.deepEqual(placed, ['.local/bin', '.local/bin/orvane',
    '.local/share/applications/com.orvane.desktop.desktop', '.local/share/icons',
    '.local/share/icons/hicolor', ...icons, ...tree].sort());

  assert.equal(readlinkSync(join(home, '.local/bin/orvane')), join(root, 'bin/orvane'));
  assert.ok(readFileSync(join(root, 'bin/orvane')).equals(readFileSync(desktop.build.launcher)));
  assert.ok(readFileSync(join(root, 'versions', installed, 'bin/orvane'))
    .equals(readFileSync(desktop.build.program)));
  for (const size of [48, 128, 256]) {
    assert.deepEqual(pngSize(join(home,
      `.local/share/icons/hicolor/${size}x${size}/apps/com.orvane.desktop.png`)), [size, size]);
  }

  // As the desktop finds them: the entry by its id, the icon by its name in the theme.
  const found = JSON.parse((await run('/usr/bin/python3', ['-c', `
import json, gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gio, Gtk
app = Gio.DesktopAppInfo.new("com.orvane.desktop.desktop")
theme = Gtk.IconTheme.new()
print(json.dumps({"command": app.get_commandline(), "wmClass": app.get_startup_wm_class(),
  "icons": [theme.lookup_icon(app.get_icon().to_string(), size, 0).get_filename()
            for size in (48, 128, 256)]}))`], { env: desktop.env })).stdout);
  assert.deepEqual(found, { command: join(root, 'bin/orvane'), wmClass: 'orvane',
    icons: [48, 128, 256].map((size) =>
      join(home, `.local/share/icons/hicolor/${size}x${size}/apps/com.orvane.desktop.png`)) });

  const validated = await run('desktop-file-validate', [entry]);
  assert.deepEqual([validated.stdout, validated.stderr], ['', '']);
  assert.deepEqual(entryKeys(), {
    Type: 'Application', Name: 'orvane', GenericName: 'Desktop advertising',
    Comment: 'Opt-in ads on your desktop: offers, campaigns and earnings',
    Exec: join(root, 'bin/orvane'), Icon: 'com.orvane.desktop', Terminal: 'false',
    Categories: 'Network;', StartupWMClass: 'orvane',
  });
});

// The main window, once it is mapped: its process and WM_CLASS.
async function mainWindow() {
  return until('the main window', async () => {
    const found = await run('xdotool', ['search', '--onlyvisible', '--name', '^orvane$'],
      { env: desktop.env }).catch(() => ({ stdout: '' }));
    const id = found.stdout.trim().split('\n').find(Boolean);
    if (!id) return null;
    const { stdout } = await run('xprop', ['-id', id, 'WM_CLASS', '_NET_WM_PID'], { env: desktop.env });
    return {
      wmClass: [...stdout.match(/^WM_CLASS\(STRING\) = (.*)$/m)[1].matchAll(/"([^"]*)"/g)].map((m) => m[1]),
      pid: Number(stdout.match(/^_NET_WM_PID\(CARDINAL\) = (\d+)$/m)[1]),
    };
  }, { timeoutMs: 60_000 });
}

test('the entry starts the installed version through the installed launcher, its window of the entry\'s class', async () => {
  const started = desktop.start('installed', entryKeys().Exec);
  const window = await mainWindow();
  assert.equal(window.wmClass[0], entryKeys().StartupWMClass);
  // With no trial the launcher becomes the current version: the window's process is the one
  // the entry started, running the installed program.
  assert.equal(window.pid, started.pid);
  assert.equal(readlinkSync(`/proc/${started.pid}/exe`), join(root, 'versions', installed, 'bin/orvane'));

  const ended = once(started, 'exit');
  await until('Quit in the status menu', async () =>
    (await desktop.statusMenu.list().catch(() => [])).some((item) => item.label === 'Quit'));
  await desktop.statusMenu.activate('Quit');
  assert.deepEqual(await ended, [0, null]);
  assert.ok(existsSync(desktop.dataFolder));
});

test('uninstall removes what the install placed and the versions updates added, and nothing else', async () => {
  // The tree as an update leaves it: a new version current, the installed one previous.
  const update = `${version}-0123456789ab`;
  mkdirSync(join(root, 'versions', update, 'bin/libexec'), { recursive: true });
  writeFileSync(join(root, 'versions', update, 'bin/orvane'), 'an update\'s program');
  writeFileSync(join(root, 'versions', update, 'bin/libexec/ArtDecoder'), 'its decoder');
  symlinkSync(`versions/${installed}`, join(root, 'previous'));
  symlinkSync(`versions/${update}`, join(root, 'current.new'));
  renameSync(join(root, 'current.new'), join(root, 'current'));
  writeFileSync(join(root, 'update-trial.lock'), '');
  await desktop.keychain.store();
  const homeNow = listing();
  const data = listing(desktop.dataFolder);
  assert.ok(data.length > 0);

  const { stdout } = await install(['--uninstall']);
  assert.match(stdout, /its data folder .* and its saved sign-in stay/);
  const tree = homeNow.filter((path) => path.startsWith('.local/share/orvane'));
  assert.deepEqual(listing(), without(homeNow, [...placed, ...tree]));
  assert.deepEqual(listing(desktop.dataFolder), data);
  assert.equal(await desktop.keychain.count(), 1);
});

test('installed twice the last version stays alone; --remove-data also takes the data folder and the saved sign-in', async () => {
  const homeNow = listing();
  const path = `${join(home, '.local/bin')}:${desktop.env.PATH}`;
  await install(['--build', desktop.build.dir], { path });
  const first = versions();
  const { stdout } = await install(['--build', desktop.build.dir], { path });
  assert.doesNotMatch(stdout, /not on PATH/);
  assert.equal(versions().length, 1);
  assert.notDeepEqual(versions(), first);

  await install(['--uninstall', '--remove-data']);
  assert.deepEqual(listing(), homeNow.filter((p) => !p.startsWith('.local/share/com.orvane.desktop')));
  assert.equal(await desktop.keychain.count(), 0);
});
