// GET /storage/v1/object/sign/creatives/<path>: the bytes a test put there (no apikey, no
// bearer; the signed address's token is not checked).
const objects = new Map(); // path under creatives/ -> Buffer

export const creativesPrefix = '/storage/v1/object/sign/creatives/';

export function putCreative(path, bytes) {
  objects.set(path, bytes);
}

export function resetStorage() {
  objects.clear();
}

export function getCreative({ path }) {
  const bytes = objects.get(path.slice(creativesPrefix.length));
  if (!bytes) return { status: 404, body: { error: 'not_found', message: 'Object not found' } };
  return { status: 200, raw: bytes, contentType: 'image/png' };
}
