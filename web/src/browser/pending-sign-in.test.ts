import { describe, expect, it } from "vitest";
import { MemoryStorage } from "../testing/memory-storage";
import { PENDING_SIGN_IN_KEY, storePendingSignIn, takePendingSignIn } from "./pending-sign-in";

const NOW = 1_800_000_000_000;

describe("pending Google sign-in", () => {
  it.each<[string, string | null, unknown]>([
    ["a fresh mark", JSON.stringify({ expires: NOW + 1, flowId: "f" }), { expires: NOW + 1, flowId: "f" }],
    ["a mark without flow id", JSON.stringify({ expires: NOW + 1, flowId: null }), { expires: NOW + 1, flowId: null }],
    ["an expired mark", JSON.stringify({ expires: NOW, flowId: "f" }), null],
    ["a text expiry", JSON.stringify({ expires: String(NOW + 1), flowId: "f" }), null],
    ["a numeric flow id", JSON.stringify({ expires: NOW + 1, flowId: 3 }), null],
    ["broken JSON", "{", null],
    ["no mark", null, null],
  ])("reads and removes %s", (_name, stored, expected) => {
    const storage = new MemoryStorage();
    if (stored !== null) storage.setItem(PENDING_SIGN_IN_KEY, stored);
    expect(takePendingSignIn(storage, NOW)).toEqual(expected);
    expect(storage.items.has(PENDING_SIGN_IN_KEY)).toBe(false);
  });

  it("lasts ten minutes from the redirect", () => {
    const storage = new MemoryStorage();
    storePendingSignIn(storage, NOW, null);
    expect(takePendingSignIn(storage, NOW + 599_999)).toEqual({ expires: NOW + 600_000, flowId: null });
    storePendingSignIn(storage, NOW, null);
    expect(takePendingSignIn(storage, NOW + 600_000)).toBeNull();
  });
});
