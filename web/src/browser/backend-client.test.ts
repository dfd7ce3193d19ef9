// Registry clearing by the client's own sign-in and sign-out reports, with a real backend client on
// a stubbed fetch.
import { describe, expect, it } from "vitest";
import { PaymentLinkRegistry, PROVIDER_HOSTS } from "../money/payment-links";
import { MemoryStorage } from "../testing/memory-storage";
import { BackendClientSlot } from "./backend-client";
import { EpochSessionStorage, sessionKeyFor } from "./session-storage";

const URL_ = "https://abcd1234.backend.example.test";
const CHECKOUT_URL = `https://${PROVIDER_HOSTS.stripeCheckout}/c/pay/cs_1`;
const base64url = (value: unknown) => btoa(JSON.stringify(value)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
const accessToken = base64url({ alg: "HS256", typ: "JWT" }) + "." +
  base64url({ sub: "user-1", session_id: "sess-1", role: "authenticated", exp: Math.floor(Date.now() / 1000) + 3600 }) + ".c2ln";
const user = { id: "user-1", aud: "authenticated", role: "authenticated", app_metadata: {}, user_metadata: {}, created_at: "2026-01-01T00:00:00Z" };
const backend: typeof fetch = async (input) =>
  String(input).includes("/logout")
    ? new Response(null, { status: 204 })
    : new Response(JSON.stringify(user), { status: 200, headers: { "Content-Type": "application/json" } });

function setUp() {
  const registry = new PaymentLinkRegistry(() => 1_000);
  const counters = { generation: 0, epoch: 0 };
  const storage = new EpochSessionStorage(new MemoryStorage(), sessionKeyFor(URL_));
  const slot = new BackendClientSlot({
    config: { url: URL_, key: "sb_publishable_xyz" },
    storage,
    registry,
    clientGeneration: () => counters.generation,
    raiseCounters: () => {
      counters.generation += 1;
      counters.epoch += 1;
    },
    fetch: backend,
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
  return { registry, counters, storage, slot, issue, issued };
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
    ["a sign-in", "in"],
    ["a sign-out", "out"],
  ])("%s reported by the current client clears the registry", async (_name, what) => {
    const { slot, issue, issued } = setUp();
    const client = slot.create();
    await client.auth.setSession({ access_token: accessToken, refresh_token: "r1" });
    issue();
    if (what === "in") await client.auth.setSession({ access_token: accessToken, refresh_token: "r2" });
    else await client.auth.signOut({ scope: "local" });
    expect(issued()).toBe(false);
  });

  it.each([
    ["the client generation moved", "generation"],
    ["the storage was retired", "storage"],
  ])("a report after %s leaves the registry", async (_name, moved) => {
    const { slot, counters, storage, issue, issued } = setUp();
    const client = slot.create();
    if (moved === "generation") counters.generation += 1;
    else storage.retire();
    issue();
    await client.auth.setSession({ access_token: accessToken, refresh_token: "r1" });
    expect(issued()).toBe(true);
  });
});
