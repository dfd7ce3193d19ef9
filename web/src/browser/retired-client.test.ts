// The epoch storage under a real backend client: a client replaced at sign-out keeps running in the
// background, and whatever it saves late must not land in the tab's session storage.
import { createClient } from "@supabase/supabase-js";
import { describe, expect, it } from "vitest";
import { MemoryStorage } from "../testing/memory-storage";
import { EpochSessionStorage, sessionKeyFor } from "./session-storage";

const URL_ = "https://abcd1234.backend.example.test";
const base64url = (value: unknown) => btoa(JSON.stringify(value)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
const accessToken = base64url({ alg: "HS256", typ: "JWT" }) + "." +
  base64url({ sub: "user-1", session_id: "sess-1", role: "authenticated", exp: Math.floor(Date.now() / 1000) + 3600 }) + ".c2ln";
const user = { id: "user-1", aud: "authenticated", role: "authenticated", app_metadata: {}, user_metadata: {}, created_at: "2026-01-01T00:00:00Z" };

const backend: typeof fetch = async () => new Response(JSON.stringify(user), { status: 200, headers: { "Content-Type": "application/json" } });

function clientOn(storage: EpochSessionStorage) {
  return createClient(URL_, "sb_publishable_xyz", {
    auth: { storage: storage.adapter(), persistSession: true, autoRefreshToken: false, detectSessionInUrl: false, flowType: "pkce" },
    global: { fetch: backend },
  });
}

describe("a retired backend client", () => {
  it("saves its session while current", async () => {
    const inner = new MemoryStorage();
    const storage = new EpochSessionStorage(inner, sessionKeyFor(URL_));
    const { error } = await clientOn(storage).auth.setSession({ access_token: accessToken, refresh_token: "r1" });
    expect(error).toBeNull();
    expect(storage.snapshot()).toMatchObject({ refreshToken: "r1", subject: "user-1", sessionId: "sess-1" });
  });

  it("cannot overwrite the next client's session with a late write", async () => {
    const inner = new MemoryStorage();
    const storage = new EpochSessionStorage(inner, sessionKeyFor(URL_));
    const old = clientOn(storage);
    await old.auth.setSession({ access_token: accessToken, refresh_token: "r1" });
    storage.retire();
    inner.removeItem(sessionKeyFor(URL_));
    await clientOn(storage).auth.setSession({ access_token: accessToken, refresh_token: "r2" });

    await old.auth.setSession({ access_token: accessToken, refresh_token: "r1-late" });

    expect(storage.snapshot()).toMatchObject({ refreshToken: "r2" });
    expect(storage.droppedWrites).toBeGreaterThan(0);
  });
});
