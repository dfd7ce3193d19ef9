import { describe, expect, it, vi } from "vitest";
import { manualTimers } from "../testing/manual-timers";
import { downloadAccountExport, EXPORT_FILE_NAME, EXPORT_TYPE } from "./export-download";

// The page's Blob here has no text(); a FileReader reads it.
const readText = (blob: Blob) => new Promise<string>((resolve) => {
  const reader = new FileReader();
  reader.onload = () => resolve(String(reader.result));
  reader.readAsText(blob);
});

describe("account export download", () => {
  it("downloads the text as orvane-account.json and releases its address a second later, logging nothing", async () => {
    const { timers, pending, fire } = manualTimers();
    const blobs: Blob[] = [];
    const objectAddresses = {
      createObjectURL: vi.fn((blob: Blob) => (blobs.push(blob), "blob:https://pages.example.test/1")),
      revokeObjectURL: vi.fn(),
    };
    const link = document.createElement("a");
    const click = vi.spyOn(link, "click").mockImplementation(() => undefined);
    const logged = (["log", "info", "warn", "error", "debug"] as const).map((method) => vi.spyOn(console, method));
    const content = JSON.stringify({ format: "orvane-account-v1", email: "person@example.test" }, null, 2);

    expect(downloadAccountExport(content, { document: { createElement: () => link } as never, objectAddresses, timers })).toBe(true);

    expect(click).toHaveBeenCalledTimes(1);
    expect(link.download).toBe(EXPORT_FILE_NAME);
    expect(link.href).toBe("blob:https://pages.example.test/1");
    expect(blobs[0].type).toBe(EXPORT_TYPE);
    expect(await readText(blobs[0])).toBe(content);
    expect([...pending.values()].map(({ ms }) => ms)).toEqual([1_000]);
    expect(objectAddresses.revokeObjectURL).not.toHaveBeenCalled();
    fire();
    expect(objectAddresses.revokeObjectURL).toHaveBeenCalledWith("blob:https://pages.example.test/1");
    for (const spy of logged) expect(spy).not.toHaveBeenCalled();
  });
});
