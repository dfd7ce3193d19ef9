// Software updates with the real program: it runs from an install tree in the desktop's folder
// (versions/<version>-test, `current` pointing at it, the launcher as bin/orvane, through which
// it is started), the stand-in publishes the next versions (the same program, packed and signed
// with the build's update key by Debian's minisign), and the page checks for and installs them
// through the command bridge. The crash points are reached under gdb, so the program carries no
// hooks of its own for them.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, readlinkSync, symlinkSync }
  from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { Desktop } from './desktop.mjs';
import { alive, until } from './processes.mjs';

const projectRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const [major, minor, patch] = readFileSync(join(projectRoot, 'CMakeLists.txt'), 'utf8')
  .match(/^project\(orvane VERSION (\d+)\.(\d+)\.(\d+)/m).slice(1).map(Number);
const next = (step) => `${major}.${minor}.${patch + step}`;

let desktop;
let root;
before(async () => {
  desktop = await Desktop.start({ releases: true });
  root = join(desktop.root, 'install');
  // The release tree is the installed version's folder; each publication packs it anew.
  placeVersion(desktop.releaseTree);
  placeVersion(join(root, 'versions', `${next(0)}-test`));
  symlinkSync(`versions/${next(0)}-test`, join(root, 'current'));
  mkdirSync(join(root, 'bin'));
  copyFileSync(desktop.build.launcher, join(root, 'bin/orvane'));
});
after(() => desktop?.stop());

function placeVersion(folder) {
  mkdirSync(join(folder, 'bin/libexec'), { recursive: true });
  copyFileSync(desktop.build.program, join(folder, 'bin/orvane'));
  copyFileSync(join(desktop.build.dir, 'libexec/ArtDecoder'), join(folder, 'bin/libexec/ArtDecoder'));
}

const current = () => readlinkSync(join(root, 'current'));
const trial = () => {
  const file = join(root, 'update-trial');
  return existsSync(file) ? readFileSync(file, 'utf8') : null;
};
// The version folder a process runs from; for the launcher watching a new version's start,
// the folder its child runs from (among the children it may have inherited from the program
// that restarted into it, the one running a version).
function runningFrom(pid) {
  const exe = exeOf(pid);
  if (exe !== join(root, 'bin/orvane')) return exe.split('/').at(-3);
  const children = readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(' ');
  const program = children.filter(Boolean).map(exeOf)
    .find((path) => path.startsWith(join(root, 'versions/')));
  return program?.split('/').at(-3) ?? null;
}

function exeOf(pid) {
  try {
    return readlinkSync(`/proc/${pid}/exe`);
  } catch {
    return '';  // ended meanwhile
  }
}

async function launchCurrent() {
  const launched = await desktop.launch({ program: join(root, 'bin/orvane') });
  await until('the page to load', () =>
    launched.session.execute('return document.readyState === "complete"'));
  return launched;
}

function call(session, command, args) {
  return session.execute(`
    const bridge = window.__ORVANE_BRIDGE__;
    return window.webkit.messageHandlers.orvane.postMessage(
      { key: bridge.key, command: ${JSON.stringify(command)}, args: ${JSON.stringify(args)} });`);
}

// Publishes `version`, checks for it and starts its installation. A successful install never
// answers (the process is replaced), so the install's answer is not awaited.
async function checkAndInstall({ session }, version) {
  await desktop.standIn.control('POST', 'updates/publish-next', { version });
  const checked = await call(session, 'software_update_check', {});
  assert.equal(checked.error, undefined, JSON.stringify(checked));
  assert.equal(JSON.stringify(checked).includes(version), true, JSON.stringify(checked));
  await session.execute(`
    const bridge = window.__ORVANE_BRIDGE__;
    window.webkit.messageHandlers.orvane.postMessage({ key: bridge.key,
      command: 'software_update_install', args: { version: ${JSON.stringify(version)},
        progress: { channel: 1 } } }).catch(() => {});
    return true;`);
}

// gdb attached to `pid`, which it kills once the program reaches `stop` (followed across exec).
// With `inChildAfter` (where the launcher starts a new version), it follows the launcher's
// one fork into the new version, and none of that version's own (the web view's processes).
async function killAt(pid, stop, { inChildAfter } = {}) {
  const stops = inChildAfter
    ? ['-ex', `break ${inChildAfter}`, '-ex', 'continue', '-ex', 'set follow-fork-mode child',
      '-ex', 'catch exec', '-ex', 'continue', '-ex', 'set follow-fork-mode parent']
    : [];
  const gdb = spawn('gdb', ['-nx', '-batch', '-p', String(pid),
    // The stops are in the program itself: the libraries' symbols would only slow the attach.
    '-iex', 'set debuginfod enabled off', '-iex', 'set auto-solib-add off',
    '-ex', 'set breakpoint pending on', ...stops,
    '-ex', `break ${stop}`, '-ex', 'continue', '-ex', 'kill'], { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  gdb.stdout.on('data', (chunk) => { output += chunk; });
  gdb.stderr.on('data', (chunk) => { output += chunk; });
  const ended = new Promise((done) => gdb.on('exit', () => done(output)));
  // The program stays stopped from the attach until the first breakpoint is set.
  await until('gdb to attach', () => /Breakpoint 1 (at|\(.*\) pending)/.test(output), { timeoutMs: 60_000 })
    .catch((e) => { throw new Error(`${e.message}: ${output}`); });
  return ended;
}

test('an update installs, restarts into the new version from current, and delivery stays paused', async () => {
  const launched = await launchCurrent();
  assert.doesNotMatch(desktop.log(), /delivery paused/);
  await checkAndInstall(launched, next(1));

  await until('the restart into the new version', () => alive(launched.pid) &&
    runningFrom(launched.pid)?.startsWith(`${next(1)}-`) && trial() === null, { timeoutMs: 60_000 });
  assert.equal(`versions/${runningFrom(launched.pid)}`, current());
  assert.equal(readlinkSync(join(root, 'previous')), `versions/${next(0)}-test`);
  assert.match(desktop.log(), /delivery paused/);
  const record = readdirSync(desktop.dataFolder).find((name) => name.endsWith('-preferences.json'));
  assert.equal(JSON.parse(readFileSync(join(desktop.dataFolder, record), 'utf8'))
    .preferences.enabled, false);
});

test('a crash between unpacking and the link swap leaves the old version current', async () => {
  const before = current();
  const launched = await launchCurrent();
  const gdb = killAt(launched.pid, 'orvane::updater::InstallRoot::make_current');
  await checkAndInstall(launched, next(2));
  assert.match(await gdb, /Breakpoint 1, .*make_current/);
  assert.equal(await launched.exited(), 137);

  assert.equal(current(), before);
  const unpacked = readdirSync(join(root, 'versions')).find((name) => name.startsWith(`${next(2)}-`));
  assert.ok(existsSync(join(root, 'versions', unpacked, 'bin/orvane')), 'the package was unpacked');
  const again = await launchCurrent();
  assert.equal(`versions/${runningFrom(again.pid)}`, before);
});

test('a new version that ends before confirming its start is rolled back on the next start', async () => {
  const before = current();
  const launched = await launchCurrent();
  const gdb = killAt(launched.pid, 'orvane::updater::InstallRoot::confirm_start',
    { inChildAfter: 'orvane::updater::ChildProcess::start' });
  await checkAndInstall(launched, next(3));
  assert.match(await gdb, /Breakpoint 3[.0-9]*, .*confirm_start/);
  await launched.exited();
  assert.match(current(), new RegExp(`^versions/${next(3)}-`));
  assert.match(trial(), /\nstarted\n$/);

  const again = await launchCurrent();
  await until('the previous version to run', () => trial() === null);
  assert.equal(current(), before);
  assert.equal(`versions/${runningFrom(again.pid)}`, before);
});

test('a new version whose program exits at once is rolled back on the next start', async () => {
  const before = current();
  const program = join(desktop.releaseTree, 'bin/orvane');
  copyFileSync('/bin/true', program);
  try {
    const launched = await launchCurrent();
    await checkAndInstall(launched, next(4));
    assert.equal(await launched.exited(60_000), 0);
  } finally {
    copyFileSync(desktop.build.program, program);
  }
  assert.match(current(), new RegExp(`^versions/${next(4)}-`));
  assert.match(trial(), /\nstarted\n$/);

  const again = await launchCurrent();
  assert.equal(trial(), null);
  assert.equal(current(), before);
  assert.equal(`versions/${runningFrom(again.pid)}`, before);
});
