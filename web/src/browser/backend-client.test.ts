// Registry clearing by the client's own sign-in and sign-out reports, with a real backend client on
// a stubbed fetch.
import { describe, expect, it, vi } from "vitest";
import type { AuthChangeEvent } from "@supabase/supabase-js";
import { PaymentLinkRegistry, PROVIDER_HOSTS } from "../money/payment-links";
import { MemoryStorage } from "../testing/memory-storage";
import { BackendClientSlot, type BackendClient } from "./backend-client";
import { EpochSessionStorage, sessionKeyFor } from "./session-storage";

const CHECKOUT_URL = `https://${PROVIDER_HOSTS.stripeCheckout}/c/pay/cs_1`;
const base64url = (value: unknown) => btoa(JSON.stringify(value)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
const tokenFor = (sub: string, sessionId: string) =>
  base64url({ alg: "HS256", typ: "JWT" }) + "." +
  base64url({ sub, session_id: sessionId, role: "authenticated", exp: Math.floor(Date.now() / 1000) + 3600 }) + ".c2ln";
const accessToken = tokenFor("user-1", "sess-1");
const user = { id: "user-1", aud: "authenticated", role: "authenticated", app_metadata: {}, user_metadata: {}, created_at: "2026-01-01T00:00:00Z" };
const backend: typeof fetch = async (input) =>
  String(input).includes("/logout")
    ? new Response(null, { status: 204 })
    : new Response(JSON.stringify(user), { status: 200, headers: { "Content-Type": "application/json" } });

// Clients of one project share a broadcast channel; each test talks to a project of its own.
let project = 0;

function setUp(url = `https://project${(project += 1)}.backend.example.test`) {
  const registry = new PaymentLinkRegistry(() => 1_000);
  const counters = { generation: 0, epoch: 0 };
  const storage = new EpochSessionStorage(new MemoryStorage(), sessionKeyFor(url));
  const slot = new BackendClientSlot({
    config: { url, key: "sb_publishable_xyz" },
    storage,
    registry,
    clientGeneration: () => counters.generation,
    raiseCounters: () => {
      counters.generation += 1;
      counters.epoch += 1;
    },
    fetch: backend,
    randomUUID: () => crypto.randomUUID(),
  });
  const issue = () => registry.issue("checkout", CHECKOUT_URL, registry.generation);
  const issued = () => {
    try {
      registry.consume(CHECKOUT_URL);
      return true;
    } catch {
      return false;
    }
  };
  return { url, counters, storage, slot, issue, issued };
}

/** The client's reports as a list; the slot's own listener, subscribed first, has seen each one by then. */
function reports(client: BackendClient): { wait(count: number): Promise<void> } {
  const seen: AuthChangeEvent[] = [];
  client.auth.onAuthStateChange((event) => {
    seen.push(event);
  });
  return { wait: (count) => vi.waitFor(() => expect(seen.filter((event) => event !== "INITIAL_SESSION")).toHaveLength(count)) };
}

describe("the browser's backend client", () => {
  it("a new client moves both counters and starts with an empty registry", () => {
    const { slot, counters, issue, issued } = setUp();
    issue();
    const client = slot.create();
    expect(slot.client).toBe(client);
    expect(counters).toEqual({ generation: 1, epoch: 1 });
    expect(issued()).toBe(false);
  });

  it.each([
    ["a sign-in of another session", "in"],
    ["a sign-out", "out"],
  ])("%s reported by the current client clears the registry", async (_name, what) => {
    const { slot, issue, issued } = setUp();
    const client = slot.create();
    const seen = reports(client);
    await client.auth.setSession({ access_token: accessToken, refresh_token: "r1" });
    await seen.wait(1);
    issue();
    if (what === "in") await client.auth.setSession({ access_token: tokenFor("user-2", "sess-2"), refresh_token: "r2" });
    else await client.auth.signOut({ scope: "local" });
    await seen.wait(2);
    expect(issued()).toBe(false);
  });

  it.each([
    ["the client generation moved", "generation"],
    ["the storage was retired", "storage"],
  ])("a report after %s leaves the registry", async (_name, moved) => {
    const { slot, counters, storage, issue, issued } = setUp();
    const client = slot.create();
    const seen = reports(client);
    if (moved === "generation") counters.generation += 1;
    else storage.retire();
    issue();
    await client.auth.setSession({ access_token: accessToken, refresh_token: "r1" });
    await seen.wait(1);
    expect(issued()).toBe(true);
  });

  it("another tab's sign-in, return to view and sign-out reach neither this tab's client nor the channel named after the session key", async () => {
    const thisTab = setUp();
    const otherTab = setUp(thisTab.url);
    const heard: unknown[] = [];
    const listener = new BroadcastChannel(sessionKeyFor(thisTab.url));
    listener.onmessage = (event: MessageEvent<{ event?: unknown }>) => heard.push(event.data.event);
    const mine = thisTab.slot.create();
    const mineSeen = reports(mine);
    await mine.auth.setSession({ access_token: accessToken, refresh_token: "r1" });
    await mineSeen.wait(1);
    thisTab.issue();

    const theirs = otherTab.slot.create();
    const theirEvents: AuthChangeEvent[] = [];
    theirs.auth.onAuthStateChange((event) => void theirEvents.push(event));
    await theirs.auth.setSession({ access_token: tokenFor("user-2", "sess-2"), refresh_token: "r2" });
    window.dispatchEvent(new Event("visibilitychange"));
    await vi.waitFor(() => expect(theirEvents.filter((event) => event === "SIGNED_IN").length).toBeGreaterThanOrEqual(2));
    await theirs.auth.signOut({ scope: "local" });
    await vi.waitFor(() => expect(theirEvents).toContain("SIGNED_OUT"));

    // Posted after everything the other tab sent, so it arrives after whatever the listener hears of it.
    const marker = new BroadcastChannel(sessionKeyFor(thisTab.url));
    marker.postMessage({ event: "marker" });
    await vi.waitFor(() => expect(heard).toContain("marker"));
    expect(heard).toEqual(["marker"]);
    expect(thisTab.storage.snapshot()).toMatchObject({ refreshToken: "r1" });
    expect(thisTab.issued()).toBe(true);
    for (const channel of [listener, marker]) channel.close();
    await Promise.all([mine.auth.dispose(), theirs.auth.dispose()]);
  });

  it("coming back to the tab re-announces the session without clearing a prepared link", async () => {
    const { slot, issue, issued } = setUp();
    const client = slot.create();
    const seen = reports(client);
    await client.auth.setSession({ access_token: accessToken, refresh_token: "r1" });
    await seen.wait(1);
    issue();
    window.dispatchEvent(new Event("visibilitychange"));
    await seen.wait(2);
    await client.auth.stopAutoRefresh();
    expect(issued()).toBe(true);
  });
});
