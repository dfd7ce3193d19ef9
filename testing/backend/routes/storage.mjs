// GET /storage/v1/object/sign/creatives/<path>: the bytes a test put there (no apikey, no
// bearer; the signed address's token is not checked), framed as the test asked: with their
// exact Content-Length (the default), with none (a chunked body), or with any announced
// length (a lying one; the connection then closes after the bytes). The stand-in's own
// creatives (creatives.mjs) are there too, under stand-in/, unless a test put bytes over one.
import { creativesPrefix, standInImage } from '../creatives.mjs';

const objects = new Map(); // path under creatives/ -> { bytes, contentLength }

export { creativesPrefix };

// `contentLength`: undefined (exact), 'none', or the decimal length to announce.
export function putCreative(path, bytes, contentLength) {
  if (contentLength !== undefined && contentLength !== 'none' && !/^\d+$/.test(contentLength)) {
    throw new Error('content_length must be "none" or a decimal length');
  }
  objects.set(path, {
    bytes,
    contentLength: contentLength === undefined || contentLength === 'none' ? contentLength
      : Number(contentLength),
  });
}

export function resetStorage() {
  objects.clear();
}

export function getCreative({ path }) {
  const name = path.slice(creativesPrefix.length);
  const own = standInImage(name);
  const object = objects.get(name) ?? (own && { bytes: own });
  if (!object) return { status: 404, body: { error: 'not_found', message: 'Object not found' } };
  return { status: 200, raw: object.bytes, contentType: 'image/png',
    contentLength: object.contentLength };
}
