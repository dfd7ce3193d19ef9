// The length of the document's text while its pages come in, so that an export the native side
// would refuse stops at the page that makes it too long, not after the last one. The text is
// indented by two spaces: a page's items stand three levels deep, inside their collection's list.
const ENCODER = new TextEncoder();

export const utf8Bytes = (text: string) => ENCODER.encode(text).length;

/** What a non-empty list adds to an empty one ("[]"), besides its items. */
export const LIST_ENDS = 4;

/** The bytes a page's items add to their collection's list in the document's text. */
export function listedBytes(items: readonly unknown[]): number {
  if (items.length === 0) return 0;
  // As a list of its own, the page is "[\n", its items at two spaces, each but the last with
  // ",\n", and "\n]". Two levels deeper every line break takes four more spaces, and in the
  // document each item, the last one too, is followed by ",\n" or by the list's end.
  const text = JSON.stringify(items, null, 2);
  let breaks = 0;
  for (let at = text.indexOf("\n"); at !== -1; at = text.indexOf("\n", at + 1)) breaks += 1;
  return utf8Bytes(text) + 4 * breaks - 6;
}
