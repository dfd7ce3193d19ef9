// Hands the finished account export to the browser as a file download, the browser's stand-in for
// the application's save panel. The text only passes through a temporary object address, released
// shortly after the download started; it is never written anywhere else.
//
// The caller passes the document text and optionally the page parts to use (the document that makes
// the link, the object-address functions and the timers); tests pass their own.
import { pageTimers, type Timers } from "./timers";

export const EXPORT_FILE_NAME = "orvane-account.json";
export const EXPORT_TYPE = "application/json";
const RELEASE_AFTER_MS = 1_000;

export interface DownloadPage {
  document: Pick<Document, "createElement">;
  objectAddresses: Pick<typeof URL, "createObjectURL" | "revokeObjectURL">;
  timers: Timers;
}

const thisPage = (): DownloadPage => ({ document, objectAddresses: URL, timers: pageTimers });

/** Starts the download of the export; true, as the save panel answers for a saved file. */
export function downloadAccountExport(content: string, page: DownloadPage = thisPage()): true {
  const address = page.objectAddresses.createObjectURL(new Blob([content], { type: EXPORT_TYPE }));
  const link = page.document.createElement("a");
  link.href = address;
  link.download = EXPORT_FILE_NAME;
  link.click();
  page.timers.setTimeout(() => page.objectAddresses.revokeObjectURL(address), RELEASE_AFTER_MS);
  return true;
}
