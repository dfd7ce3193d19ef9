// A start whose data folder cannot be created (XDG_DATA_HOME names a regular file, which even
// root cannot make a folder in), as a person starts the program from the desktop: no window of
// its own can open, so a small dialog says why; closing it with the keyboard ends the program
// with status 1. Standard error carries the same text.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { once } from 'node:events';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';
import { artifacts } from './artifacts.mjs';
import { Desktop } from './desktop.mjs';

const run = promisify(execFile);
const REASON = 'orvane could not start. The data folder cannot be created.';

let desktop;
before(async () => {
  desktop = await Desktop.start();
  mkdirSync(artifacts, { recursive: true });
});
after(() => desktop?.stop());

const xdotool = (...args) => run('xdotool', args, { env: desktop.env, timeout: 30_000 });

test('a data folder that cannot be created: the reason in a dialog, then status 1',
  { timeout: 90_000 }, async () => {
    const blocker = join(desktop.root, 'not-a-folder');
    writeFileSync(blocker, 'a file, not a folder');
    const program = desktop.start('blocked', desktop.build.program, [], { XDG_DATA_HOME: blocker });
    const exited = once(program, 'exit');

    const { stdout } = await xdotool('search', '--sync', '--onlyvisible', '--pid', String(program.pid),
      '--name', '^orvane$');
    const dialog = stdout.trim().split('\n').at(-1);
    await desktop.screenshot(join(artifacts, 'data-folder-blocked.png'));
    assert.ok(desktop.helperLog('blocked').includes(`${REASON}\n`), desktop.helperLog('blocked'));

    await xdotool('windowfocus', '--sync', dialog);
    await xdotool('key', 'Return');
    const [status] = await exited;
    assert.equal(status, 1, desktop.helperLog('blocked'));
  });
