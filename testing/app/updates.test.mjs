// Software updates with the real program: it runs from an install tree in the desktop's folder
// (versions/<version>-test, `current` pointing at it, the launcher as bin/orvane, through which
// it is started), the stand-in publishes the next versions (the same program, packed and signed
// with the build's update key by Debian's minisign), and the first is installed from the page's
// update panel, the others through the command bridge. The crash points (and the look at the
// threads left at a restart) are reached under gdb, so the program carries no hooks of its own
// for them.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, readlinkSync, symlinkSync }
  from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { artifacts } from './artifacts.mjs';
import { Desktop } from './desktop.mjs';
import { clickButton, invoke, untilText } from './page.mjs';
import { alive, until } from './processes.mjs';

const projectRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const [major, minor, patch] = readFileSync(join(projectRoot, 'CMakeLists.txt'), 'utf8')
  .match(/^project\(orvane VERSION (\d+)\.(\d+)\.(\d+)/m).slice(1).map(Number);
const next = (step) => `${major}.${minor}.${patch + step}`;
const releasesRoute = '/storage/v1/object/public/desktop-releases/';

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

// Publishes `version`, checks for it and starts its installation. A successful install never
// answers (the process is replaced), so the install's answer is not awaited.
async function checkAndInstall({ session }, version) {
  await desktop.standIn.control('POST', 'updates/publish-next', { version });
  const checked = await invoke(session, 'software_update_check');
  assert.equal(checked.error, undefined, JSON.stringify(checked));
  assert.equal(JSON.stringify(checked).includes(version), true, JSON.stringify(checked));
  await session.execute(`
    const bridge = window.__ORVANE_BRIDGE__;
    window.webkit.messageHandlers.orvane.postMessage({ key: bridge.key,
      command: 'software_update_install', args: { version: ${JSON.stringify(version)},
        progress: { channel: 1 } } }).catch(() => {});
    return true;`);
}

// gdb attached to `pid` until the program reaches `stop` (followed across exec), then `then`:
// by default it kills the program there. With `inChildAfter` (where the launcher starts a new
// version), it follows the launcher's one fork into the new version, and none of that version's
// own (the web view's processes). With `skip`, the stop's first crossings pass.
async function gdbAt(pid, stop, { inChildAfter, skip = 0, then = ['kill'] } = {}) {
  const stops = inChildAfter
    ? ['-ex', `break ${inChildAfter}`, '-ex', 'continue', '-ex', 'set follow-fork-mode child',
      '-ex', 'catch exec', '-ex', 'continue', '-ex', 'set follow-fork-mode parent']
    : [];
  const stopNumber = inChildAfter ? 3 : 1;
  const skips = skip > 0 ? ['-ex', `ignore ${stopNumber} ${skip}`] : [];
  const gdb = spawn('gdb', ['-nx', '-batch', '-p', String(pid),
    // The stops are in the program itself: the libraries' symbols would only slow the attach.
    '-iex', 'set debuginfod enabled off', '-iex', 'set auto-solib-add off',
    '-ex', 'set breakpoint pending on', ...stops,
    '-ex', `break ${stop}`, ...skips, '-ex', 'continue', ...then.flatMap((command) => ['-ex', command])],
  { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  gdb.stdout.on('data', (chunk) => { output += chunk; });
  gdb.stderr.on('data', (chunk) => { output += chunk; });
  const ended = new Promise((done) => gdb.on('exit', () => done(output)));
  // The program stays stopped from the attach until the first breakpoint is set.
  await until('gdb to attach', () => /Breakpoint 1 (at|\(.*\) pending)/.test(output), { timeoutMs: 60_000 })
    .catch((e) => { throw new Error(`${e.message}: ${output}`); });
  return ended;
}

const killAt = (pid, stop, options = {}) => gdbAt(pid, stop, options);

// The version folders of the tree, and what else its root holds.
const versionFolders = () => readdirSync(join(root, 'versions')).sort();
const rootEntries = () => readdirSync(root).sort();
const linkedFolders = () => [...new Set([current(), readlinkSync(join(root, 'previous'))]
  .map((link) => link.replace(/^versions\//, '')))].sort();

test('an update installed from the panel: its download shown, the restart into the new version from current, delivery paused', async () => {
  const launched = await launchCurrent();
  const { session } = launched;
  assert.doesNotMatch(desktop.log(), /delivery paused/);
  await desktop.standIn.control('POST', 'updates/publish-next', { version: next(1) });
  // The package is held at the stand-in, so the download stays on the screen.
  await desktop.standIn.control('POST', 'faults', { route: releasesRoute, hold: true });
  await clickButton(session, 'Check for updates');
  await clickButton(session, `Install ${next(1)} and restart`);
  await untilText(session, 'Downloading update…');
  await until('the package requested', async () =>
    (await desktop.standIn.log(releasesRoute)).some((e) => e.outcome === 'held'));
  mkdirSync(artifacts, { recursive: true });
  await desktop.screenshot(join(artifacts, 'update-downloading.png'));
  await desktop.standIn.control('POST', 'release');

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

test('a new version stopped before its page has loaded is rolled back, and not offered again while a newer one is', async () => {
  const before = current();
  const launched = await launchCurrent();
  // Killed as its first page load begins: set-up is done, the page has run nothing yet.
  const gdb = killAt(launched.pid, 'orvane::shell::WindowSignals::load_changed',
    { inChildAfter: 'orvane::updater::ChildProcess::start' });
  await checkAndInstall(launched, next(5));
  assert.match(await gdb, /Breakpoint 3[.0-9]*, .*load_changed/);
  await launched.exited();
  assert.match(current(), new RegExp(`^versions/${next(5)}-`));
  assert.match(trial(), /\nstarted\n$/);

  const again = await launchCurrent();
  await until('the previous version to run', () => trial() === null);
  assert.equal(current(), before);
  assert.equal(`versions/${runningFrom(again.pid)}`, before);
  assert.match(readFileSync(join(root, 'rolled-back'), 'utf8'), new RegExp(`^${next(5)}$`, 'm'));

  // The stand-in still offers it: the panel finds nothing newer, and then the next one.
  await desktop.standIn.control('POST', 'updates/publish-next', { version: next(5) });
  await clickButton(again.session, 'Check for updates');
  await untilText(again.session, 'You are using the latest available version.');
  await desktop.standIn.control('POST', 'updates/publish-next', { version: next(6) });
  await clickButton(again.session, 'Check for updates');
  await untilText(again.session, `Install ${next(6)} and restart`);
});

test('an install killed at each of its renames, or after the last, leaves a tree that starts', async () => {
  // The renames of an install: `previous`, the trial file, `current`; then the restart.
  const steps = [
    { stop: 'orvane::updater::WriteLayer::rename', skip: 0 },
    { stop: 'orvane::updater::WriteLayer::rename', skip: 1 },
    { stop: 'orvane::updater::WriteLayer::rename', skip: 2 },
    { stop: 'orvane::shell::Application::restart_into', skip: 0 },
  ];
  for (const [index, { stop, skip }] of steps.entries()) {
    const version = next(7 + index);
    const launched = await launchCurrent();
    const gdb = killAt(launched.pid, stop, { skip });
    await checkAndInstall(launched, version);
    assert.match(await gdb, new RegExp(`Breakpoint 1, .*${stop.split('::').at(-1)}`), version);
    assert.equal(await launched.exited(), 137, version);

    const again = await launchCurrent();
    await until(`the start after the kill before step ${index + 1} to be confirmed`, () =>
      trial() === null && versionFolders().join() === linkedFolders().join(), { timeoutMs: 60_000 });
    assert.equal(`versions/${runningFrom(again.pid)}`, current(), version);
    // Only the kill after the last rename has the new version current.
    assert.equal(current().startsWith(`versions/${version}-`), index === steps.length - 1, version);
    assert.deepEqual(rootEntries().filter((name) => name.includes('.new')), [], version);
  }
});

test('after three updates the tree holds current and previous, and the last restart came after the program\'s own threads ended', async () => {
  for (const step of [11, 12, 13]) {
    const launched = await launchCurrent();
    // At the restart's last step, before the new program replaces this one: which threads are left.
    const threads = step === 13
      ? gdbAt(launched.pid, 'orvane::decode_client::shut_down_creative_decoder',
        { then: ['info threads', 'detach'] })
      : null;
    await checkAndInstall(launched, next(step));
    if (threads) {
      const seen = await threads;
      assert.match(seen, /Breakpoint 1, .*shut_down_creative_decoder/);
      assert.match(seen, /Thread .* "orvane"/, seen);  // the list names its threads
      assert.doesNotMatch(seen, /"orvane-(work|engine|http)/, seen);
    }
    await until(`the restart into ${next(step)}`, () => alive(launched.pid) &&
      runningFrom(launched.pid)?.startsWith(`${next(step)}-`) && trial() === null, { timeoutMs: 60_000 });
  }
  await until('what the earlier versions left to go', () =>
    versionFolders().join() === linkedFolders().join());
  assert.equal(versionFolders().length, 2);
  assert.match(current(), new RegExp(`^versions/${next(13)}-`));
  assert.match(readlinkSync(join(root, 'previous')), new RegExp(`^versions/${next(12)}-`));
  // The rollback record is there once a version was rolled back (earlier in this file).
  assert.deepEqual(rootEntries().filter((name) => name !== 'rolled-back'),
    ['bin', 'current', 'previous', 'update-trial.lock', 'versions']);
});
