// The program's GTK save panel, answered as a person answers it with the keyboard (xdotool on
// the desktop's display).
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);

export function xdotool(desktop, ...args) {
  return run('xdotool', args, { env: desktop.env });
}

// Waits for the panel titled `title` (a regular expression), gives it the keyboard and answers
// it with `keys`.
export async function answerPanel(desktop, title, keys) {
  const { stdout } = await xdotool(desktop, 'search', '--sync', '--onlyvisible', '--name', title);
  const panel = stdout.trim().split('\n').at(-1);
  await xdotool(desktop, 'windowfocus', '--sync', panel);
  await keys();
}

// Saves into `path` from the panel: the path typed over the proposed name, then Enter;
// `shown` runs first, while the panel is on the screen.
export function saveTo(desktop, title, path, { shown = async () => {} } = {}) {
  return answerPanel(desktop, title, async () => {
    await shown();
    await xdotool(desktop, 'key', '--clearmodifiers', 'ctrl+a');
    await xdotool(desktop, 'type', '--delay', '20', path);
    await xdotool(desktop, 'key', 'Return');
  });
}
