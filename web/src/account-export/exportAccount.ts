// The account export from start to file: collect every page, then save the document through the
// native save panel, or download it in a browser. True when saved; false when the person
// cancelled the save or the export stopped being wanted.
import { desktop } from "../bridge/bridge";
import { api } from "../client/api";
import * as commands from "../client/commands";
import { collectAccountExport, documentText } from "./collect";

export const EXPORT_FILE_NAME = "orvane-account.json";

function download(text: string): void {
  const address = URL.createObjectURL(new Blob([text], { type: "application/json" }));
  const link = document.createElement("a");
  link.href = address;
  link.download = EXPORT_FILE_NAME;
  link.click();
  // The download has started by then; the address is released so the text does not linger.
  setTimeout(() => URL.revokeObjectURL(address), 1_000);
}

export async function exportAccount(userId: string, wanted: () => boolean, progress: (text: string) => void): Promise<boolean> {
  const collected = await collectAccountExport({
    userId,
    wanted,
    progress,
    fetchPage: (collection, cursor) => api("account_export", { collection, cursor }),
    now: Date.now,
  });
  if (collected === null) return false;
  const text = documentText(collected);
  if (!desktop) {
    download(text);
    return true;
  }
  return (await commands.saveAccountExport(text)) === true;
}
