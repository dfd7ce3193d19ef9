// The update routes, without key or bearer as the application's updater asks for them:
//   GET /functions/v1/desktop-update   the manifest a test published, or 204 (nothing offered)
//   GET /storage/v1/object/public/desktop-releases/<version>/orvane.app.tar.gz   a package
// and their control routes (under /__control/):
//   POST updates/manifest {manifest}   publishes it (null withdraws it)
//   POST updates/releases/<path>[?content_length=none|N] (raw bytes)  stores a package under
//        desktop-releases/; framed as storage.mjs frames creatives
//   POST updates/publish-next {version}   for the run command: packs the install tree given at
//        start (--release-tree), signs it with Debian's minisign and the key given at start
//        (--release-key), stores it and publishes it as `version`
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const manifestRoute = '/functions/v1/desktop-update';
export const releasesPrefix = '/storage/v1/object/public/desktop-releases/';

let manifest = null;
let releaseSource = null; // { tree, key } when the run command started the stand-in
const releases = new Map(); // path under desktop-releases/ -> { bytes, contentLength }

export function resetUpdates() {
  manifest = null;
  releases.clear();
}

export function configureReleases(tree, key) {
  releaseSource = tree && key ? { tree, key } : null;
}

// Packs and signs the release tree as `version` (no shell: fixed programs and arguments).
function publishTree(version, origin) {
  if (!releaseSource) throw new Error('the stand-in was started without --release-tree and --release-key');
  if (typeof version !== 'string' || !/^\d+\.\d+\.\d+$/.test(version)) {
    throw new Error('version must be MAJOR.MINOR.PATCH');
  }
  const dir = mkdtempSync(join(tmpdir(), 'orvane-release-'));
  try {
    const packagePath = join(dir, 'orvane.app.tar.gz');
    execFileSync('tar', ['-czf', packagePath, '-C', releaseSource.tree, '.']);
    execFileSync('minisign', ['-S', '-s', releaseSource.key, '-m', packagePath,
      '-t', `orvane ${version} linux-x86_64`], { stdio: 'ignore' });
    const path = `${version}/orvane.app.tar.gz`;
    releases.set(path, { bytes: readFileSync(packagePath) });
    // Package addresses carry no port; the development build connects to the stand-in's.
    const host = new URL(origin).hostname;
    manifest = {
      version,
      notes: `Version ${version}, published to the stand-in.`,
      pub_date: new Date().toISOString().replace(/\.\d+Z$/, 'Z'),
      platforms: { 'linux-x86_64': {
        url: `https://${host}${releasesPrefix}${path}`,
        signature: readFileSync(`${packagePath}.minisig`).toString('base64'),
      } },
    };
    return { published: version };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

export function getManifest() {
  if (manifest === null) return { status: 204, raw: Buffer.alloc(0) };
  return { status: 200, body: manifest };
}

export function getRelease({ path }) {
  const release = releases.get(path.slice(releasesPrefix.length));
  if (!release) return { status: 404, body: { error: 'not_found', message: 'Object not found' } };
  return { status: 200, raw: release.bytes, contentType: 'application/octet-stream',
    contentLength: release.contentLength };
}

// The control routes' replies, or undefined for a route that is not theirs.
export function updatesControl({ method, route, query, raw, json, origin }) {
  if (method === 'POST' && route === 'updates/publish-next') {
    return { status: 200, body: publishTree(json?.version, origin) };
  }
  if (method === 'POST' && route === 'updates/manifest') {
    manifest = json?.manifest ?? null;
    return { status: 200, body: { published: manifest !== null } };
  }
  if (method === 'POST' && route.startsWith('updates/releases/')) {
    const framing = query.get('content_length') ?? undefined;
    if (framing !== undefined && framing !== 'none' && !/^\d+$/.test(framing)) {
      throw new Error('content_length must be "none" or a decimal length');
    }
    releases.set(route.slice('updates/releases/'.length), {
      bytes: raw,
      contentLength: framing === undefined || framing === 'none' ? framing : Number(framing),
    });
    return { status: 200, body: { stored: raw.length } };
  }
  return undefined;
}
