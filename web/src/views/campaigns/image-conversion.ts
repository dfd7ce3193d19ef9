// A chosen picture becomes the creative's PNG: at most 512 pixels a side, RGBA, with only the
// chunks the desktop accepts. The first pixel's alpha is lowered to at most 254 so that every
// encoder writes an alpha channel; a transparent first pixel stays as transparent as it was.
import type { ConvertedImage } from "../../workspace/campaign-draft";
import { acceptablePng, keepCoreChunks } from "./png-rules";

export const MAX_PICTURE_BYTES = 5_000_000;
const ACCEPTED_TYPES = new Set(["image/png", "image/jpeg", "image/webp"]);
const MAX_SIDE = 512;

export const CHOOSE_PICTURE_MESSAGE = "Choose a PNG, JPEG or WebP up to 5 MB.";
export const CONVERSION_UNAVAILABLE = "Image conversion unavailable.";

export function targetSize(width: number, height: number): { width: number; height: number } {
  const scale = Math.min(1, MAX_SIDE / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

function base64(bytes: Uint8Array): string {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

function fromBase64(text: string): Uint8Array {
  return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
}

/** The decoded picture; a file the view cannot decode is not such an image, whatever its type says. */
async function decode(file: File): Promise<ImageBitmap> {
  try {
    return await createImageBitmap(file);
  } catch {
    throw new Error(CHOOSE_PICTURE_MESSAGE);
  }
}

export async function convertImage(file: File): Promise<ConvertedImage> {
  if (!ACCEPTED_TYPES.has(file.type) || file.size > MAX_PICTURE_BYTES) throw new Error(CHOOSE_PICTURE_MESSAGE);
  const picture = await decode(file);
  try {
    const { width, height } = targetSize(picture.width, picture.height);
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext("2d");
    if (context === null) throw new Error(CONVERSION_UNAVAILABLE);
    context.drawImage(picture, 0, 0, width, height);
    const first = context.getImageData(0, 0, 1, 1);
    first.data[3] = Math.min(first.data[3], 254);
    context.putImageData(first, 0, 0);
    const encoded = canvas.toDataURL("image/png");
    const comma = encoded.indexOf(",");
    const png = encoded.startsWith("data:image/png") ? keepCoreChunks(fromBase64(encoded.slice(comma + 1))) : null;
    if (png === null || !acceptablePng(png)) throw new Error(CONVERSION_UNAVAILABLE);
    const png_base64 = base64(png);
    return { png_base64, preview: `data:image/png;base64,${png_base64}`, name: file.name };
  } finally {
    picture.close();
  }
}
