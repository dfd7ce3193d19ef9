// A desktop of its own for the real program: a temporary home with its XDG folders, an Xvfb
// display with a top panel's band, a session bus (which also stands in for the system bus), an
// unlocked Secret Service, a StatusNotifierWatcher (the panel's side of the status item), logind
// with one active session, the person's browser as the https handler, the stand-in backend the
// build was configured for, and WebKitWebDriver. `launch` starts the program through a WebDriver session.
//
//   const desktop = await Desktop.start();
//   const app = await desktop.launch();         // the program, driven by app.session
//   await desktop.statusMenu.activate('Quit');
//   assert.equal(await app.exited(), 0);
//   await desktop.stop();
import { execFile } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync,
  writeFileSync } from 'node:fs';
import https from 'node:https';
import net from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { alive, Processes, until } from './processes.mjs';
import { Session } from './webdriver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const projectRoot = resolve(here, '../..');
const python = '/usr/bin/python3';  // the system's, which has dbus and gi
const run = promisify(execFile);

// Sleeps without giving up the thread: a build is claimed before any scenario code runs.
function sleepMs(ms) {
  Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);
}

// One of ORVANE_APP_BUILDS that no other live process holds, held by this process until it
// ends (files that run side by side each need a stand-in port, and so a build, of their own).
// A claim is a file naming its holder's process id; one whose holder has gone is free.
let claimed = null;
function claimBuild(builds) {
  if (claimed) return claimed;
  const deadline = Date.now() + 20 * 60_000;
  for (;;) {
    for (const dir of builds) {
      const claim = join(dir, 'claimed-by');
      try {
        writeFileSync(claim, String(process.pid), { flag: 'wx' });
        process.on('exit', () => rmSync(claim, { force: true }));
        claimed = dir;
        return dir;
      } catch (e) {
        if (e.code !== 'EEXIST') throw e;
        let holder = 0;
        try {
          holder = Number(readFileSync(claim, 'utf8').trim());
        } catch {
          continue;  // given up just now: tried again on the next round
        }
        if (holder && !alive(holder)) rmSync(claim, { force: true });
      }
    }
    if (Date.now() > deadline) throw new Error(`no free build among ${builds.join(', ')}`);
    sleepMs(200);
  }
}

function defaultBuild() {
  if (process.env.ORVANE_APP_BUILD) return process.env.ORVANE_APP_BUILD;
  const builds = process.env.ORVANE_APP_BUILDS?.split(' ').filter(Boolean) ?? [];
  return builds.length ? claimBuild(builds) : join(projectRoot, 'build/app');
}

// The build the scenarios drive: configured for the stand-in as scripts/run configures one.
export function appBuild(dir = defaultBuild()) {
  const cache = readFileSync(join(dir, 'CMakeCache.txt'), 'utf8');
  const setting = (name) => cache.match(new RegExp(`^${name}:[A-Z]+=(.*)$`, 'm'))?.[1] ?? '';
  const build = {
    dir,
    program: join(dir, 'orvane'),
    sealed: join(dir, 'orvane_sealed'),
    launcher: join(dir, 'orvane_launcher'),
    backend: setting('ORVANE_BACKEND_URL'),
    key: setting('ORVANE_PUBLISHABLE_KEY'),
    ca: setting('ORVANE_EXTRA_ROOTS_PEM'),
    updateKey: join(dir, 'update-key/minisign.key'),
  };
  if (!/^https:\/\/127\.0\.0\.1:\d+$/.test(build.backend) || !build.key || !existsSync(build.ca)) {
    throw new Error(`${dir} is not configured for the stand-in (see testing/app/run)`);
  }
  return build;
}

function freePort() {
  return new Promise((done, fail) => {
    const server = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    }).on('error', fail);
  });
}

export function portAnswers(port) {
  return new Promise((done) => {
    const socket = net.connect(port, '127.0.0.1', () => {
      socket.destroy();
      done(true);
    }).on('error', () => done(false));
  });
}

// The stand-in's control and backend routes, as a client trusting its CA.
class StandIn {
  constructor(base, ca, key) {
    this.base = base;
    this.ca = readFileSync(ca);
    this.key = key;
  }

  request(method, path, body, headers = {}) {
    return new Promise((done, fail) => {
      const request = https.request(`${this.base}${path}`, {
        method, ca: this.ca, headers: { 'content-type': 'application/json', ...headers },
      }, (reply) => {
        let text = '';
        reply.setEncoding('utf8');
        reply.on('data', (chunk) => { text += chunk; });
        reply.on('end', () => done({ status: reply.statusCode, body: text ? JSON.parse(text) : null }));
      }).on('error', fail);
      request.end(body === undefined ? undefined : JSON.stringify(body));
    });
  }

  async control(method, path, body) {
    const reply = await this.request(method, `/__control/${path}`, body);
    if (reply.status >= 400) throw new Error(`stand-in ${path}: ${reply.status}`);
    return reply.body;
  }

  // A refresh of another client's session, as that client would ask: { status, body }.
  refresh(refreshToken) {
    return this.request('POST', '/auth/v1/token?grant_type=refresh_token',
      { refresh_token: refreshToken }, { apikey: this.key });
  }

  // The request log, oldest first; `route` narrows it to one route.
  async log(route) {
    const query = route ? `?route=${encodeURIComponent(route)}` : '';
    return (await this.control('GET', `log${query}`)).entries;
  }
}

// One start of the program, under a WebDriver session.
class Launched {
  constructor(session, statusFile) {
    this.session = session;
    this.statusFile = statusFile;
    [this.pid, this.recorder] = readFileSync(`${statusFile}.pid`, 'utf8').trim().split(' ')
      .map(Number);
  }

  // The exit status once the program has ended (128 + a signal's number for a signal).
  async exited(timeoutMs = 30_000) {
    await until('the program to end', () => existsSync(this.statusFile), { timeoutMs });
    return Number(readFileSync(this.statusFile, 'utf8'));
  }

  // Ends the session, and the program if it still runs. The driver ends only the wrapper it
  // started: the program is ended here, by its id.
  async close() {
    if (this.closed) return;
    this.closed = true;
    await this.session.delete();
    if (alive(this.pid)) process.kill(this.pid, 'SIGTERM');
    await until('the program to end', () => !alive(this.pid)).catch(() => {
      if (alive(this.pid)) process.kill(this.pid, 'SIGKILL');
    });
    // Its wrapper writes the exit status into the desktop's folder just after the end, and the
    // folder is removed once the launches are closed.
    await until('the end to be recorded', () => !alive(this.recorder));
  }
}

export class Desktop {
  // With `releases`, the stand-in's updates/publish-next packs `releaseTree` (made by the
  // scenario) and signs it with the build's update key. Without `keyring` the bus has no Secret
  // Service and cannot start one, and without `tray` no panel watches for status items, until
  // `startKeyring()` or `startTray()` (the keyring also after `stopKeyring()`). With
  // `fullStacks` the program records each allocation's whole stack (slower), so that a leak
  // from inside a library built without frame pointers still shows who asked for the memory.
  // ORVANE_APP_FULL_STACKS=1 makes that every scenario's default, to run them all under that load.
  static async start({ build = appBuild(), releases = false, keyring = true, tray = true,
    fullStacks = process.env.ORVANE_APP_FULL_STACKS === '1' } = {}) {
    const desktop = new Desktop(build);
    if (releases) desktop.releaseTree = join(desktop.root, 'release');
    try {
      await desktop.#startServices({ keyring, tray, fullStacks });
    } catch (e) {
      await desktop.stop();
      throw e;
    }
    return desktop;
  }

  constructor(build) {
    this.build = build;
    this.root = mkdtempSync(join(tmpdir(), 'orvane-app-'));
    this.home = join(this.root, 'home');
    this.logs = join(this.root, 'logs');
    this.opened = join(this.root, 'browser-opened.jsonl');
    this.dataFolder = join(this.home, '.local/share/com.orvane.desktop');
    this.processes = new Processes(this.logs);
    this.launches = [];
    this.standIn = new StandIn(build.backend, build.ca, build.key);
    this.statusMenu = {
      list: async () => JSON.parse((await this.#statusMenu('list')).stdout),
      activate: (label) => this.#statusMenu('activate', label),
      icon: async () => JSON.parse((await this.#statusMenu('icon')).stdout),
    };
    this.keychain = {
      count: async () => Number((await this.#keychain('count')).stdout),
      // Which of the files hold a secret value of the program's items (while it has some).
      holding: async (files) => JSON.parse((await this.#keychain('absent', ...files)).stdout),
      // An item where the program keeps its saved sign-in, for what must leave it alone.
      store: () => this.#keychain('store'),
    };
  }

  async #startServices({ keyring, tray, fullStacks }) {
    const folders = {
      HOME: this.home,
      XDG_DATA_HOME: join(this.home, '.local/share'),
      XDG_CONFIG_HOME: join(this.home, '.config'),
      XDG_CACHE_HOME: join(this.home, '.cache'),
      XDG_RUNTIME_DIR: join(this.root, 'run'),
    };
    for (const folder of [...Object.values(folders), this.logs]) mkdirSync(folder, { recursive: true });
    chmodSync(folders.XDG_RUNTIME_DIR, 0o700);
    const supp = join(projectRoot, 'testing/sanitizers/lsan.supp');
    this.env = {
      PATH: process.env.PATH,
      ...folders,
      NO_AT_BRIDGE: '1',
      // Xvfb has no render node: the DMA-BUF renderer would leave the view blank on the screen
      // (the WebDriver screenshot still shows the page); shared-memory frames reach the screen.
      WEBKIT_DISABLE_DMABUF_RENDERER: '1',
      ASAN_OPTIONS: `detect_leaks=1:abort_on_error=1${fullStacks ? ':fast_unwind_on_malloc=0' : ''}`,
      LSAN_OPTIONS: `suppressions=${supp}:print_suppressions=0`,
      UBSAN_OPTIONS: 'print_stacktrace=1:halt_on_error=1',
    };

    // Xvfb picks a free display and names it on descriptor 3 once it is ready.
    const xvfb = this.processes.start('xvfb', 'Xvfb',
      ['-displayfd', '3', '-screen', '0', '1440x900x24', '-nolisten', 'tcp'],
      { env: this.env, extra: ['pipe'] });
    this.env.DISPLAY = `:${(await Processes.firstLine(xvfb.stdio[3], 'Xvfb')).trim()}`;
    // The desktop's top panel reserves its band, where the menu-bar strip stands.
    this.panel = this.processes.start('panel', python, [join(here, 'panel_band.py'), '28'],
      { env: this.env, pipeOut: true, pipeIn: true });
    const announced = await Processes.firstLine(this.panel.stdout, 'the panel band');
    if (announced !== 'ready') throw new Error(`panel band: ${announced}`);

    const config = keyring ? ['--session'] : [`--config-file=${this.#busWithoutServices()}`];
    const bus = this.processes.start('dbus', 'dbus-daemon',
      [...config, '--nofork', '--print-address=1'], { env: this.env, pipeOut: true });
    const address = (await Processes.firstLine(bus.stdout, 'dbus-daemon')).trim();
    this.env.DBUS_SESSION_BUS_ADDRESS = address;
    this.env.DBUS_SYSTEM_BUS_ADDRESS = address;

    if (keyring) await this.startKeyring();
    if (tray) await this.startTray();
    await this.#startLogind();
    this.#registerBrowser();
    await this.#startStandIn();

    this.driverPort = await freePort();
    this.processes.start('webdriver', 'WebKitWebDriver', [`--port=${this.driverPort}`],
      { env: this.env });
    this.driver = `http://127.0.0.1:${this.driverPort}`;
    await until('WebKitWebDriver', () => fetch(`${this.driver}/status`).then((r) => r.ok, () => false));
  }

  #gdbus(...args) {
    return run('gdbus', ['call', '--session', ...args], { env: this.env });
  }

  async #nameOwned(name) {
    const { stdout } = await this.#gdbus('--dest', 'org.freedesktop.DBus', '--object-path',
      '/org/freedesktop/DBus', '--method', 'org.freedesktop.DBus.NameHasOwner', name);
    return stdout.includes('true');
  }

  // A session bus like the standard one, whose only folder of activatable services is empty.
  #busWithoutServices() {
    const services = join(this.root, 'bus-services');
    mkdirSync(services);
    const file = join(this.root, 'bus.conf');
    writeFileSync(file, [
      '<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"',
      ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">',
      '<busconfig>',
      '  <type>session</type>',
      '  <keep_umask/>',
      `  <listen>unix:dir=${this.env.XDG_RUNTIME_DIR}</listen>`,
      '  <auth>EXTERNAL</auth>',
      `  <servicedir>${services}</servicedir>`,
      '  <policy context="default">',
      '    <allow send_destination="*" eavesdrop="true"/>',
      '    <allow eavesdrop="true"/>',
      '    <allow own="*"/>',
      '  </policy>',
      '</busconfig>', ''].join('\n'));
    return file;
  }

  // The top panel's band changed to `height` (0: the panel reserves none, as one that hides
  // itself), once announced on the screen.
  async setPanelBand(height) {
    this.panel.stdin.write(`${height}\n`);
    const announced = await Processes.firstLine(this.panel.stdout, 'the panel band');
    if (announced !== 'ready') throw new Error(`panel band: ${announced}`);
  }

  // The panel's side of status items; items that registered before hear of it and register.
  async startTray() {
    const watcher = this.processes.start('watcher', python,
      [join(projectRoot, 'desktop/native/tests/status_notifier_watcher.py')],
      { env: this.env, pipeOut: true, pipeIn: true });
    const ready = await Processes.firstLine(watcher.stdout, 'the status notifier watcher');
    if (ready !== 'ready') throw new Error(`status notifier watcher: ${ready}`);
  }

  async startKeyring() {
    const keyring = this.processes.start('keyring', 'gnome-keyring-daemon',
      ['--foreground', '--unlock', '--components=secrets'], { env: this.env, pipeIn: true });
    // --unlock reads the new keyring's password until its input closes.
    keyring.stdin.end('orvane-app-tests');
    // Asked only once it owns its name, so that the bus does not start another, locked one.
    await until('the Secret Service', () => this.#nameOwned('org.freedesktop.secrets'));
    await until('the default keyring', async () => (await this.#gdbus('--dest',
      'org.freedesktop.secrets', '--object-path', '/org/freedesktop/secrets', '--method',
      'org.freedesktop.Secret.Service.ReadAlias', 'default')).stdout.includes('collection'));
  }

  // The keyring goes (a desktop whose keyring starts only after the program); its keyrings stay
  // in the home for the next startKeyring().
  async stopKeyring() {
    await this.processes.stop('keyring');
    await until('the Secret Service to go',
      async () => !(await this.#nameOwned('org.freedesktop.secrets')));
  }

  async #startLogind() {
    this.processes.start('logind', python, ['-m', 'dbusmock', '--template', 'logind'],
      { env: this.env });
    await until('logind', () => this.#nameOwned('org.freedesktop.login1'));
    await this.#gdbus('--dest', 'org.freedesktop.login1', '--object-path',
      '/org/freedesktop/login1', '--method', 'org.freedesktop.DBus.Mock.AddSession', 'auto',
      'seat0', String(process.getuid()), 'tester', 'true');
  }

  // GIO opens https addresses with the default handler the home's XDG configuration names.
  #registerBrowser() {
    const applications = join(this.env.XDG_DATA_HOME, 'applications');
    mkdirSync(applications, { recursive: true });
    const exec = [process.execPath, join(here, 'browser.mjs'), '--ca', this.build.ca,
      '--backend', this.build.backend, '--record', this.opened, '%u'];
    writeFileSync(join(applications, 'orvane-test-browser.desktop'), [
      '[Desktop Entry]', 'Type=Application', 'Name=Test browser', `Exec=${exec.join(' ')}`,
      'MimeType=x-scheme-handler/https;', 'NoDisplay=true', ''].join('\n'));
    writeFileSync(join(this.env.XDG_CONFIG_HOME, 'mimeapps.list'), [
      '[Default Applications]', 'x-scheme-handler/https=orvane-test-browser.desktop', ''].join('\n'));
  }

  async #startStandIn() {
    const port = new URL(this.build.backend).port;
    const server = this.processes.start('stand-in', process.execPath,
      [join(projectRoot, 'testing/backend/server.mjs'), '--tls-dir', dirname(this.build.ca),
        '--port', port, '--publishable-key', this.build.key,
        ...(this.releaseTree ? ['--release-tree', this.releaseTree,
          '--release-key', this.build.updateKey] : [])], { env: this.env, pipeOut: true });
    const announced = await Processes.firstLine(server.stdout, `the stand-in on port ${port}`)
      .catch((e) => { throw new Error(`${e.message} (is port ${port} in use?)`); });
    if (!announced.includes('"port"')) throw new Error(`stand-in: ${announced}`);
    await this.standIn.control('POST', 'reset');
  }

  #statusMenu(...args) {
    return run(python, [join(here, 'status_menu.py'), ...args], { env: this.env });
  }

  #keychain(...args) {
    return run(python, [join(here, 'keychain.py'), ...args], { env: this.env });
  }

  // The computer in use, as the engine sees it: the pointer moves a little every half second
  // until the returned function is called.
  usePointer() {
    let step = 1;
    const timer = setInterval(() => {
      step = -step;
      run('xdotool', ['mousemove_relative', '--', String(step * 7), String(step * 5)],
        { env: this.env }).catch(() => {});
    }, 500);
    return () => clearInterval(timer);
  }

  // Starts the program (by default the build's, for automation) under a new WebDriver
  // session: the driver sets WEBKIT_INSPECTOR_SERVER and attaches to the main window's view.
  // The driver serves one session at a time: an earlier launch is closed first (a restart).
  async launch({ program = this.build.program, args = ['--automation'] } = {}) {
    for (const earlier of this.launches) await earlier.close();
    const statusFile = join(this.root, `exit-${this.launches.length + 1}`);
    const session = await Session.create(this.driver, {
      'webkitgtk:browserOptions': {
        binary: join(here, 'recorded'), args: [statusFile, program, ...args],
      },
    });
    const launched = new Launched(session, statusFile);
    this.launches.push(launched);
    return launched;
  }

  // Starts a program directly, as a person would, with extra environment; not driven.
  start(name, program, args = [], env = {}) {
    return this.processes.start(name, program, args, { env: { ...this.env, ...env } });
  }

  // The whole screen, written to `file`; with a point [x, y], that point's colour as "R G B";
  // with a rectangle [x, y, width, height], its colours, one "R G B" a line, the most frequent
  // first.
  async screenshot(file, point = []) {
    const { stdout } = await run(python, [join(here, 'screenshot.py'), file, ...point.map(String)],
      { env: this.env });
    return stdout.trim();
  }

  log() {
    const file = join(this.dataFolder, 'delivery.log');
    return existsSync(file) ? readFileSync(file, 'utf8') : '';
  }

  // The saved record of the data folder, or null before there is one.
  savedRecord() {
    const file = join(this.dataFolder, 'production-preferences.json');
    return existsSync(file) ? JSON.parse(readFileSync(file, 'utf8')) : null;
  }

  // Every file of the data folder, for a check of what the program wrote.
  dataFiles() {
    if (!existsSync(this.dataFolder)) return [];
    return readdirSync(this.dataFolder, { recursive: true })
      .map((name) => join(this.dataFolder, name)).filter((file) => statSync(file).isFile());
  }

  // What the person's browser was asked to open, in order.
  browserOpened() {
    if (!existsSync(this.opened)) return [];
    return readFileSync(this.opened, 'utf8').trim().split('\n').map((line) => JSON.parse(line));
  }

  // A file of the helpers' output, for a failure's message.
  helperLog(name) {
    const file = join(this.logs, `${name}.log`);
    return existsSync(file) ? readFileSync(file, 'utf8') : '';
  }

  async stop() {
    for (const launched of this.launches) await launched.close();
    if (process.env.ORVANE_APP_KEEP) {
      // The stand-in's request log beside the program's standard error, to tell a request that
      // never reached it from one it answered.
      const log = await this.standIn.control('GET', 'log').catch((e) => ({ error: e.message }));
      writeFileSync(join(this.logs, 'stand-in-requests.json'), JSON.stringify(log, null, 1));
    }
    await this.processes.stopAll();
    if (!process.env.ORVANE_APP_KEEP) rmSync(this.root, { recursive: true, force: true, maxRetries: 5 });
  }
}
