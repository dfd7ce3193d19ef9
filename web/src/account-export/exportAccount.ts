// The account export from start to file: collect every page, then hand the document to the
// operations table: the native save panel in the application, a file download in a browser. True
// when saved; false when the person cancelled the save or the export stopped being wanted.
import { api } from "../client/api";
import * as commands from "../client/commands";
import { collectAccountExport, documentText } from "./collect";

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
  return (await commands.saveAccountExport(text)) === true;
}
