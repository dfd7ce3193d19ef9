import { describe, expect, it } from "vitest";
import { MemoryStorage } from "../testing/memory-storage";
import { EpochSessionStorage, sessionKeyFor } from "./session-storage";

const KEY = "sb-abcd1234-auth-token";
const base64url = (value: unknown) => btoa(JSON.stringify(value)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
const token = (claims: Record<string, unknown>) => `${base64url({ alg: "HS256" })}.${base64url(claims)}.c2ln`;

describe("session storage with an epoch", () => {
  it("names the key after the project's first label", () => {
    expect(sessionKeyFor("https://abcd1234.backend.example.test")).toBe(KEY);
  });

  it("passes reads, writes and removals through while current", () => {
    const inner = new MemoryStorage();
    const adapter = new EpochSessionStorage(inner, KEY).adapter();
    adapter.setItem(KEY, "one");
    expect(adapter.getItem(KEY)).toBe("one");
    adapter.removeItem(KEY);
    expect(inner.items.has(KEY)).toBe(false);
  });

  it("stores a client's keys named after a key of its own under the session key", () => {
    const inner = new MemoryStorage();
    const adapter = new EpochSessionStorage(inner, KEY).adapter(`${KEY}:tab-1`);
    adapter.setItem(`${KEY}:tab-1`, "session");
    adapter.setItem(`${KEY}:tab-1-code-verifier`, "verifier");
    expect([...inner.items.keys()].sort()).toEqual([KEY, `${KEY}-code-verifier`]);
    expect(new EpochSessionStorage(inner, KEY).adapter(`${KEY}:tab-2`).getItem(`${KEY}:tab-2-code-verifier`)).toBe("verifier");
    adapter.removeItem(`${KEY}:tab-1`);
    expect(inner.items.has(KEY)).toBe(false);
  });

  it("keeps a retired client's late token write out of session storage", () => {
    const inner = new MemoryStorage();
    const storage = new EpochSessionStorage(inner, KEY);
    const old = storage.adapter();
    old.setItem(KEY, "old session");
    storage.retire();
    const fresh = storage.adapter();
    fresh.setItem(KEY, "new session");

    old.setItem(KEY, "refreshed old session");
    old.removeItem(KEY);

    expect(inner.items.get(KEY)).toBe("new session");
    expect(old.getItem(KEY)).toBeNull();
    expect(fresh.getItem(KEY)).toBe("new session");
    expect(storage.droppedWrites).toBe(1);
  });

  it("lets a retired client not resurrect a session removed at sign-out", () => {
    const inner = new MemoryStorage();
    const storage = new EpochSessionStorage(inner, KEY);
    const old = storage.adapter();
    old.setItem(KEY, "session");
    inner.removeItem(KEY);
    storage.retire();
    old.setItem(KEY, "session");
    expect(inner.items.has(KEY)).toBe(false);
  });

  const access = token({ sub: "user-1", session_id: "sess-1" });
  it.each<[string, string | null, unknown]>([
    ["a full session", JSON.stringify({ access_token: access, refresh_token: "r1" }),
      { accessToken: access, refreshToken: "r1", subject: "user-1", sessionId: "sess-1" }],
    ["unreadable claims", JSON.stringify({ access_token: "opaque", refresh_token: "r1" }),
      { accessToken: "opaque", refreshToken: "r1", subject: null, sessionId: null }],
    ["no refresh token", JSON.stringify({ access_token: access, refresh_token: "" }), null],
    ["a numeric token", JSON.stringify({ access_token: 5, refresh_token: "r1" }), null],
    ["broken JSON", "{", null],
    ["nothing stored", null, null],
  ])("snapshots %s", (_name, stored, expected) => {
    const inner = new MemoryStorage();
    if (stored !== null) inner.setItem(KEY, stored);
    expect(new EpochSessionStorage(inner, KEY).snapshot()).toEqual(expected);
  });
});
