// The helper processes of one desktop, started here and ended here by their own process ids.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { createWriteStream, readFileSync } from 'node:fs';

// Real time: these helpers watch other processes.
export async function until(what, predicate, { timeoutMs = 30_000, everyMs = 100 } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await predicate();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, everyMs));
  }
}

// A process that has ended but is not yet reaped (a zombie) counts as ended.
export function alive(pid) {
  try {
    return !/^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
}

export class Processes {
  constructor(logDir) {
    this.logDir = logDir;
    this.started = [];
  }

  // Standard error (and standard output unless piped) go to <logDir>/<name>.log.
  start(name, command, args, { env, pipeOut = false, pipeIn = false, extra = [] } = {}) {
    const log = createWriteStream(`${this.logDir}/${name}.log`);
    const child = spawn(command, args, {
      env,
      stdio: [pipeIn ? 'pipe' : 'ignore', 'pipe', 'pipe', ...extra],
    });
    if (!pipeOut) child.stdout.pipe(log);
    child.stderr.pipe(log);
    const exited = once(child, 'exit');
    this.started.push({ name, child, exited });
    return child;
  }

  // The first line a child writes to the given stream.
  static async firstLine(stream, what, timeoutMs = 30_000) {
    let text = '';
    stream.setEncoding('utf8');
    const line = new Promise((resolve, reject) => {
      stream.on('data', (chunk) => {
        text += chunk;
        if (text.includes('\n')) resolve(text.slice(0, text.indexOf('\n')));
      });
      stream.on('end', () => reject(new Error(`${what} ended before it answered`)));
    });
    const timer = new Promise((_, reject) =>
      setTimeout(() => reject(new Error(`timed out waiting for ${what}`)), timeoutMs).unref());
    return Promise.race([line, timer]);
  }

  // Stops the latest child started under the name, as stopAll does.
  async stop(name) {
    const found = this.started.findLast((entry) => entry.name === name);
    if (!found || found.child.exitCode !== null || found.child.signalCode !== null) return;
    found.child.kill('SIGTERM');
    const late = setTimeout(() => found.child.kill('SIGKILL'), 5000);
    await found.exited;
    clearTimeout(late);
  }

  // The latest started ends first; a child that ignores TERM for 5 s is killed.
  async stopAll() {
    for (const { child, exited } of this.started.reverse()) {
      if (child.exitCode !== null || child.signalCode !== null) continue;
      child.kill('SIGTERM');
      const late = setTimeout(() => child.kill('SIGKILL'), 5000);
      await exited;
      clearTimeout(late);
    }
    this.started = [];
  }
}
