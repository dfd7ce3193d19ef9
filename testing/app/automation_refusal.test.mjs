// Who can attach to the program: only a build that carries automation, started for it. The
// program is started directly with WEBKIT_INSPECTOR_SERVER set, as WebKitWebDriver starts it;
// an inspector server listening on that address is what a driver would attach to. The sealed
// program is the same program with the web context a shipping build compiles.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { once } from 'node:events';
import { promisify } from 'node:util';
import { after, before, test } from 'node:test';
import { Desktop, portAnswers } from './desktop.mjs';
import { until } from './processes.mjs';

let desktop;
before(async () => {
  desktop = await Desktop.start();
});
after(() => desktop?.stop());

const startsCounted = () => desktop.log().split('engine waiting: ads are paused').length - 1;

const cases = [
  { name: 'a test build started for automation', sealed: false, args: ['--automation'], listens: true },
  { name: 'a test build started without the flag', sealed: false, args: [], listens: false },
  { name: 'a shipping build started for automation', sealed: true, args: ['--automation'], listens: false },
];

for (const { name, sealed, args, listens } of cases) {
  test(`inspector server: ${name}`, async () => {
    const port = 45_000 + Math.floor(Math.random() * 5000);
    assert.equal(await portAnswers(port), false, `port ${port} is taken`);
    const starts = startsCounted();
    const program = desktop.start(`program-${port}`, sealed ? desktop.build.sealed : desktop.build.program,
      args, { WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${port}` });
    try {
      // Set-up has run, so the web context was made long before.
      await until('the program to start', () => startsCounted() > starts);
      if (listens) {
        await until('the inspector server', () => portAnswers(port), { timeoutMs: 10_000 });
      } else {
        await new Promise((resolve) => setTimeout(resolve, 2000));
        assert.equal(await portAnswers(port), false);
      }
    } finally {
      program.kill('SIGTERM');
      await once(program, 'exit');
    }
  });
}

test('a shipping build links no automation', async () => {
  const imports = async (file) =>
    (await promisify(execFile)('nm', ['-D', '--undefined-only', file], { maxBuffer: 1 << 26 })).stdout;
  assert.match(await imports(desktop.build.program), /webkit_web_context_set_automation_allowed/);
  assert.doesNotMatch(await imports(desktop.build.sealed), /automation/);
});
