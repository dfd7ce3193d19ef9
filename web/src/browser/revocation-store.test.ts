import { describe, expect, it } from "vitest";
import { RevocationStore } from "./revocation-store";
import type { CapturedSession } from "./session-storage";

const KEY = "sb-abcd1234-auth-token";
const base64url = (value: unknown) => btoa(JSON.stringify(value)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
const token = (claims: Record<string, unknown>) => `${base64url({ alg: "HS256" })}.${base64url(claims)}.c2ln`;
const original = token({ sub: "user-1", session_id: "sess-1", iat: 1 });
const rotated = token({ sub: "user-1", session_id: "sess-1", iat: 2 });
const captured = (): CapturedSession => ({ accessToken: original, refreshToken: "r1", subject: "user-1", sessionId: "sess-1" });

describe("revocation store", () => {
  it.each<[string, string | null, string]>([
    ["rotated tokens of the same session", JSON.stringify({ access_token: rotated, refresh_token: "r2" }), "r2"],
    ["tokens of another session", JSON.stringify({ access_token: token({ sub: "user-1", session_id: "sess-2" }), refresh_token: "r2" }), "r1"],
    ["an empty refresh token", JSON.stringify({ access_token: rotated, refresh_token: "" }), "r1"],
    ["broken JSON", "{", "r1"],
    ["nothing written", null, "r1"],
  ])("after %s leaves the refresh token %s", (_name, written, refreshToken) => {
    const store = new RevocationStore(KEY);
    if (written !== null) store.setItem(KEY, written);
    const session = captured();
    store.adoptRotatedTokens(session);
    expect(session.refreshToken).toBe(refreshToken);
    expect(session.accessToken).toBe(refreshToken === "r2" ? rotated : original);
  });

  it("remembers a session written even after the client removed it", () => {
    const store = new RevocationStore(KEY);
    store.setItem(KEY, JSON.stringify({ access_token: rotated, refresh_token: "r2" }));
    store.removeItem(KEY);
    const session = captured();
    store.adoptRotatedTokens(session);
    expect(session.refreshToken).toBe("r2");
  });

  it("forgets everything once sealed", () => {
    const store = new RevocationStore(KEY);
    store.setItem(KEY, JSON.stringify({ access_token: rotated, refresh_token: "r2" }));
    store.seal();
    store.setItem(KEY, "late");
    const session = captured();
    store.adoptRotatedTokens(session);
    expect(store.getItem(KEY)).toBeNull();
    expect(session.refreshToken).toBe("r1");
  });
});
