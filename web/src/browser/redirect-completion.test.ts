import { describe, expect, it, vi } from "vitest";
import { MemoryStorage } from "../testing/memory-storage";
import { PENDING_SIGN_IN_KEY, storePendingSignIn } from "./pending-sign-in";
import {
  completeRedirectSignIn, SIGN_IN_CANCELLED, SIGN_IN_EXPIRED, SIGN_IN_INVALID_CODE, SIGN_IN_NOT_COMPLETED, SIGN_IN_NO_SESSION,
  type RedirectCompletion,
} from "./redirect-completion";

const NOW = 1_800_000_000_000;

function callback(search: string, options: { pending?: string | null; exchange?: RedirectCompletion["exchange"]; path?: string } = {}) {
  const storage = new MemoryStorage();
  if (options.pending === undefined) storePendingSignIn(storage, NOW - 1000, "flow-1");
  else if (options.pending !== null) storage.setItem(PENDING_SIGN_IN_KEY, options.pending);
  const page = {
    storage,
    location: { pathname: options.path ?? "/auth/callback", search },
    replaceAddress: vi.fn(),
    now: () => NOW,
    exchange: vi.fn(options.exchange ?? (async () => ({ session: { access_token: "a" }, error: null }))),
  };
  return { page, storage, run: () => completeRedirectSignIn(page) };
}

describe("completing a redirect sign-in", () => {
  it("exchanges the one code with the stored flow id and clears the address and mark", async () => {
    const { page, storage, run } = callback("?code=abc");
    await run();
    expect(page.exchange).toHaveBeenCalledWith("abc", "flow-1");
    expect(page.replaceAddress).toHaveBeenCalledWith("/");
    expect(storage.items.has(PENDING_SIGN_IN_KEY)).toBe(false);
  });

  it("does nothing away from the callback path", async () => {
    const { page, storage, run } = callback("?code=abc", { path: "/" });
    await run();
    expect(page.exchange).not.toHaveBeenCalled();
    expect(page.replaceAddress).not.toHaveBeenCalled();
    expect(storage.items.has(PENDING_SIGN_IN_KEY)).toBe(true);
  });

  const failing = async () => { throw new TypeError("Failed to fetch"); };
  it.each<[string, string, Parameters<typeof callback>[1], string]>([
    ["started in another tab", "?code=abc", { pending: null }, SIGN_IN_EXPIRED],
    ["an expired mark", "?code=abc", { pending: JSON.stringify({ expires: NOW - 1, flowId: null }) }, SIGN_IN_EXPIRED],
    ["an unreadable mark", "?code=abc", { pending: "not json" }, SIGN_IN_EXPIRED],
    ["a cancelled sign-in", "?error=access_denied", {}, SIGN_IN_CANCELLED],
    ["an error code beside a code", "?code=abc&error_code=bad_oauth_state", {}, SIGN_IN_CANCELLED],
    ["two code parameters", "?code=abc&code=def", {}, SIGN_IN_INVALID_CODE],
    ["no code", "", {}, SIGN_IN_INVALID_CODE],
    ["an empty code", "?code=", {}, SIGN_IN_INVALID_CODE],
    ["an over-long code", `?code=${"c".repeat(2049)}`, {}, SIGN_IN_INVALID_CODE],
    ["a refused exchange", "?code=abc", { exchange: async () => ({ session: null, error: new Error("bad code") }) }, SIGN_IN_NOT_COMPLETED],
    ["an exchange that failed to reach the service", "?code=abc", { exchange: failing }, SIGN_IN_NOT_COMPLETED],
    ["an exchange without a session", "?code=abc", { exchange: async () => ({ session: null, error: null }) }, SIGN_IN_NO_SESSION],
  ])("fails for %s", async (_name, search, options, message) => {
    const { page, run } = callback(search, options);
    await expect(run()).rejects.toThrow(message);
    expect(page.replaceAddress).toHaveBeenCalledWith("/");
  });

  it("accepts a code of exactly 2,048 characters", async () => {
    const { page, run } = callback(`?code=${"c".repeat(2048)}`);
    await run();
    expect(page.exchange).toHaveBeenCalledWith("c".repeat(2048), "flow-1");
  });
});
