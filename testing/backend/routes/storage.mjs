// GET /storage/v1/object/sign/creatives/<path>?token=T: the bytes a test put there (no apikey,
// no bearer), framed as the test asked: with their exact Content-Length (the default), with
// none (a chunked body), or with any announced length (a lying one; the connection then closes
// after the bytes). The stand-in's own creatives (creatives.mjs) are there too, under
// stand-in/, unless a test put bytes over one. As the storage service does, the address's token
// is checked first: a JWT of this run naming the object's path, not expired on the stand-in's
// clock; any other answers 400 without the bytes.
import { nowSeconds } from '../clock.mjs';
import { creativesPrefix, standInImage } from '../creatives.mjs';
import { verifyJwt } from '../tokens.mjs';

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

// Why the address's token does not open the object `name`, or null.
function tokenRefusal(name, token) {
  const refuse = (error, message) => ({ status: 400, body: { statusCode: '400', error, message } });
  if (token === null) return refuse('InvalidRequest', 'Missing token');
  const { claims, fault } = verifyJwt(token);
  if (fault === 'malformed') return refuse('InvalidJWT', 'jwt malformed');
  if (fault) return refuse('InvalidJWT', 'invalid signature');
  if (!(claims.exp > nowSeconds())) return refuse('InvalidJWT', 'jwt expired');
  if (claims.url !== `creatives/${name}`) {
    return refuse('InvalidSignature', 'The url do not match the signature');
  }
  return null;
}

export function getCreative({ path, query }) {
  const name = path.slice(creativesPrefix.length);
  const refusal = tokenRefusal(name, query.get('token'));
  if (refusal) return refusal;
  const own = standInImage(name);
  const object = objects.get(name) ?? (own && { bytes: own });
  if (!object) return { status: 404, body: { error: 'not_found', message: 'Object not found' } };
  return { status: 200, raw: object.bytes, contentType: 'image/png',
    contentLength: object.contentLength };
}
