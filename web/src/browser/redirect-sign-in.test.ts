import { createClient } from "@supabase/supabase-js";
import { describe, expect, it, vi } from "vitest";
import { BACKEND, BACKEND_URL, reply } from "../testing/fake-auth-backend";
import { manualTimers } from "../testing/manual-timers";
import { MemoryStorage } from "../testing/memory-storage";
import { PENDING_SIGN_IN_KEY } from "./pending-sign-in";
import {
  GOOGLE_NOT_ENABLED, INVALID_DESTINATION, LEAVING_PAGE, NO_CLIENT_FOR_SIGN_IN, SETTINGS_TIMEOUT_MS, SIGN_IN_NOT_STARTED,
  SIGN_IN_UNAVAILABLE, startRedirectSignIn, type RedirectSignIn,
} from "./redirect-sign-in";

const PAGE = "https://pages.example.test";
const NOW = 1_800_000_000_000;

function setUp(settings: () => Response | Promise<Response> = () => reply(200, { external: { google: true, github: false } }),
  client: RedirectSignIn["client"] = null) {
  const storage = new MemoryStorage();
  const send = vi.fn<typeof fetch>(async () => settings());
  const page = {
    client: client ?? createClient(BACKEND_URL, BACKEND.key, {
      auth: { storage, persistSession: true, autoRefreshToken: false, detectSessionInUrl: false, flowType: "pkce" },
    }),
    configuration: BACKEND,
    pageOrigin: PAGE,
    storage,
    now: () => NOW,
    navigate: vi.fn(),
    fetch: send,
  };
  return { page, storage, send };
}

/** A client whose OAuth start answers as given. */
const answering = (answer: unknown) =>
  ({ auth: { signInWithOAuth: async () => answer } }) as unknown as RedirectSignIn["client"];

describe("redirect sign-in start", () => {
  it("asks for Google with account choice, marks the tab and leaves for the authorize address", async () => {
    const { page, storage, send } = setUp();
    expect(await startRedirectSignIn(page)).toBe(LEAVING_PAGE);

    expect(String(send.mock.calls[0][0])).toBe(`${BACKEND_URL}/auth/v1/settings`);
    expect(new Headers(send.mock.calls[0][1]?.headers).get("apikey")).toBe(BACKEND.key);
    const destination = new URL(page.navigate.mock.calls[0][0] as string);
    expect(destination.origin + destination.pathname).toBe(`${BACKEND_URL}/auth/v1/authorize`);
    expect(destination.searchParams.get("provider")).toBe("google");
    expect(destination.searchParams.get("prompt")).toBe("select_account");
    expect(destination.searchParams.get("redirect_to")).toBe(`${PAGE}/auth/callback`);
    expect(destination.searchParams.get("code_challenge_method")).toBe("s256");
    const pending = JSON.parse(storage.getItem(PENDING_SIGN_IN_KEY) ?? "null");
    expect(pending).toEqual({ expires: NOW + 600_000, flowId: expect.any(String) });
  });

  it.each<[string, () => Response, string]>([
    ["settings answered 503", () => reply(503, { message: "unavailable" }), SIGN_IN_UNAVAILABLE],
    ["settings answered 200 without JSON", () => new Response("<html>", { status: 200 }), SIGN_IN_UNAVAILABLE],
    ["Google switched off", () => reply(200, { external: { google: false } }), GOOGLE_NOT_ENABLED],
    ["Google given as a text", () => reply(200, { external: { google: "true" } }), GOOGLE_NOT_ENABLED],
    ["no external providers", () => reply(200, {}), GOOGLE_NOT_ENABLED],
    ["a connection that fails", () => { throw new TypeError("Failed to fetch"); }, "Failed to fetch"],
  ])("with %s fails with its text", async (_name, settings, text) => {
    const { page, storage } = setUp(settings);
    await expect(startRedirectSignIn(page)).rejects.toThrow(text);
    expect(page.navigate).not.toHaveBeenCalled();
    expect(storage.getItem(PENDING_SIGN_IN_KEY)).toBeNull();
  });

  it("gives up on the settings after 15 seconds", async () => {
    const { timers, pending, fire } = manualTimers();
    const { page } = setUp();
    page.fetch = vi.fn<typeof fetch>((_input, init) => new Promise((_, reject) => {
      init?.signal?.addEventListener("abort", () => reject(init.signal?.reason));
    }));
    const starting = startRedirectSignIn({ ...page, timers });
    expect([...pending.values()].map(({ ms }) => ms)).toEqual([SETTINGS_TIMEOUT_MS]);
    fire();
    await expect(starting).rejects.toThrow(SIGN_IN_UNAVAILABLE);
    expect(page.navigate).not.toHaveBeenCalled();
  });

  it.each<[string, unknown, string]>([
    ["another origin", { data: { url: "https://evil.example.test/auth/v1/authorize?provider=google" }, error: null }, INVALID_DESTINATION],
    ["another backend project", { data: { url: "https://other.backend.example.test/auth/v1/authorize" }, error: null }, INVALID_DESTINATION],
    ["another path", { data: { url: `${BACKEND_URL}/auth/v1/callback?provider=google` }, error: null }, INVALID_DESTINATION],
    ["no address at all", { data: { url: "" }, error: null }, SIGN_IN_NOT_STARTED],
    ["an address that does not parse", { data: { url: "not a url" }, error: null }, INVALID_DESTINATION],
    ["an error of the client", { data: { url: null }, error: new Error("PKCE storage failed") }, "PKCE storage failed"],
  ])("refuses %s and stays on the page", async (_name, answer, text) => {
    const { page, storage } = setUp(undefined, answering(answer));
    await expect(startRedirectSignIn(page)).rejects.toThrow(text);
    expect(page.navigate).not.toHaveBeenCalled();
    expect(storage.getItem(PENDING_SIGN_IN_KEY)).toBeNull();
  });

  it("without a backend client asks for a project", async () => {
    const { page, send } = setUp();
    await expect(startRedirectSignIn({ ...page, client: null })).rejects.toThrow(NO_CLIENT_FOR_SIGN_IN);
    expect(send).not.toHaveBeenCalled();
  });
});
