// The QR image of an enrolment reply, accepted only as a PNG or SVG data address, so that the
// page shows nothing but a picture from it.
import { CommandError } from "../bridge/reason-text";

export const QR_UNEXPECTED = "The authenticator service returned an unexpected QR code.";
export const QR_TOO_LARGE = "The authenticator QR code is too large.";
const LIMIT = 40_000;
const SVG_TEXT_PREFIX = "data:image/svg+xml;utf8,";

function limited(text: string): void {
  if (text.length > LIMIT) throw new CommandError(QR_TOO_LARGE);
}

function svgAddress(svg: string): string {
  limited(svg);
  return SVG_TEXT_PREFIX + encodeURIComponent(svg);
}

function decoded(text: string): string {
  try {
    const result = decodeURIComponent(text);
    return result.startsWith("<") ? result : text;
  } catch {
    return text;
  }
}

/** The image address to show, or the failure text. */
export function checkedQrImage(qrCode: string): string {
  const text = qrCode.trim();
  if (text === "") throw new CommandError(QR_UNEXPECTED);
  if (text.startsWith("<svg")) return svgAddress(text);
  const comma = text.indexOf(",");
  const head = (comma < 0 ? text : text.slice(0, comma)).toLowerCase();
  if (head === "data:image/png;base64" || head === "data:image/svg+xml;base64") {
    limited(text);
    return text;
  }
  if (comma >= 0 && (head === "data:image/svg+xml;utf8" || head === "data:image/svg+xml;utf-8")) {
    const svg = decoded(text.slice(comma + 1));
    if (!svg.startsWith("<")) throw new CommandError(QR_UNEXPECTED);
    return svgAddress(svg);
  }
  throw new CommandError(QR_UNEXPECTED);
}
