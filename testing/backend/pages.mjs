// The browser build of the pages, served at the pages' own host the way a web host serves it:
// exact files, "/" and the sign-in return "/auth/callback" as the workspace page, and the header
// set the build emitted (its "_headers" file, the same headers for every path) on every reply.
import { existsSync, readFileSync, statSync } from 'node:fs';
import { extname, join, normalize, sep } from 'node:path';

const kContentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.txt': 'text/plain',
};
const kWorkspacePaths = new Set(['/', '/auth/callback']);

// {name: value} of the "_headers" file's "/*" block.
function readHeaderSet(dir) {
  const headers = {};
  for (const line of readFileSync(join(dir, '_headers'), 'utf8').split('\n')) {
    const match = /^\s+([A-Za-z-]+):\s*(.*)$/.exec(line);
    if (match) headers[match[1]] = match[2];
  }
  if (!headers['Content-Security-Policy']) throw new Error(`${dir}/_headers names no policy`);
  return headers;
}

// A handler (method, path) -> {status, headers, raw} over the build in `dir`.
export function pagesSite(dir) {
  const root = normalize(dir);
  const headerSet = readHeaderSet(root);
  return (method, path) => {
    const file = normalize(join(root, kWorkspacePaths.has(path) ? '/index.html' : path));
    const type = kContentTypes[extname(file)];
    const found = file.startsWith(root + sep) && type && existsSync(file) && statSync(file).isFile();
    if (method !== 'GET' || !found || path === '/_headers') {
      return { status: method === 'GET' ? 404 : 405, headers: headerSet, raw: Buffer.from('Not found'),
        contentType: 'text/plain' };
    }
    return { status: 200, headers: headerSet, raw: readFileSync(file), contentType: type };
  };
}
