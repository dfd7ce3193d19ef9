// The update routes, without key or bearer as the application's updater asks for them:
//   GET /functions/v1/desktop-update   the manifest a test published, or 204 (nothing offered)
//   GET /storage/v1/object/public/desktop-releases/<version>/orvane.app.tar.gz   a package
// and their control routes (under /__control/):
//   POST updates/manifest {manifest}   publishes it (null withdraws it)
//   POST updates/releases/<path>[?content_length=none|N] (raw bytes)  stores a package under
//        desktop-releases/; framed as storage.mjs frames creatives
export const manifestRoute = '/functions/v1/desktop-update';
export const releasesPrefix = '/storage/v1/object/public/desktop-releases/';

let manifest = null;
const releases = new Map(); // path under desktop-releases/ -> { bytes, contentLength }

export function resetUpdates() {
  manifest = null;
  releases.clear();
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
export function updatesControl({ method, route, query, raw, json }) {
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
