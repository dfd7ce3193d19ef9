import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Action } from "../client/actions";
import { PaymentLinkRegistry, PROVIDER_HOSTS } from "../money/payment-links";
import type { BackendClient } from "./backend-client";
import { browserRecord } from "./browser-record";
import {
  CONNECT_FOR_ACTION,
  directRequest,
  NOT_COMPLETED,
  REQUEST_FAILED,
  SERVICE_UNREACHABLE,
  SIGN_IN_TO_CONTINUE,
  type DirectRequestInputs,
} from "./direct-request";

const BACKEND = "https://abcd1234.backend.example.test";
const INFO = browserRecord({ url: BACKEND, key: "sb_publishable_xyz" }, "5f0e8a3c-1b2d-4e6f-8a9b-0c1d2e3f4a5b");
const CHECKOUT_URL = `https://${PROVIDER_HOSTS.stripeCheckout}/c/pay/cs_1`;
const SESSION = { access_token: "access-1", refresh_token: "refresh-1", user: { id: "user-1" } };

type Answer = { status: number; body: string } | "network" | "never";

interface Harness {
  inputs: DirectRequestInputs;
  registry: PaymentLinkRegistry;
  requests: { url: string; init: RequestInit }[];
  stepUp: ReturnType<typeof vi.fn>;
  policy: ReturnType<typeof vi.fn>;
  counters: { generation: number; epoch: number };
  /** Runs once the session was read, before the action is sent. */
  afterSessionRead: () => void;
}

function harness(answer: Answer, session: unknown = SESSION): Harness {
  const registry = new PaymentLinkRegistry(() => 1_000);
  const requests: Harness["requests"] = [];
  const counters = { generation: 1, epoch: 1 };
  const client = {
    auth: {
      getSession: async () => {
        h.afterSessionRead();
        return { data: { session }, error: null };
      },
    },
  } as unknown as BackendClient;
  const fetchImpl = (async (url: string, init: RequestInit) => {
    requests.push({ url, init });
    if (answer === "network") throw new TypeError("Failed to fetch");
    if (answer === "never") {
      return new Promise<Response>((_resolve, reject) => {
        init.signal?.addEventListener("abort", () => reject(new DOMException("The operation was aborted.", "AbortError")));
      });
    }
    return new Response(answer.body, { status: answer.status, headers: { "Content-Type": "application/json" } });
  }) as unknown as typeof fetch;
  const stepUp = vi.fn();
  const policy = vi.fn();
  const h: Harness = {
    registry,
    requests,
    stepUp,
    policy,
    counters,
    afterSessionRead: () => undefined,
    inputs: {
      client: () => client,
      appInfo: () => INFO,
      clientGeneration: () => counters.generation,
      signInEpoch: () => counters.epoch,
      registry,
      fetch: fetchImpl,
      stepUp,
      policy,
    },
  };
  return h;
}

const json = (status: number, body: unknown) => ({ status, body: JSON.stringify(body) });

async function outcome(promise: Promise<unknown>): Promise<unknown> {
  return promise.then(
    (reply) => ({ reply }),
    (reason: Error) => reason.message,
  );
}

describe("direct action request", () => {
  it("posts the action with the key and the session's bearer token", async () => {
    const h = harness(json(200, { user_id: "user-1" }));
    await expect(directRequest(h.inputs, "me", { a: 1 })).resolves.toEqual({ user_id: "user-1" });
    expect(h.requests).toHaveLength(1);
    const { url, init } = h.requests[0];
    expect(url).toBe(`${BACKEND}/functions/v1/api`);
    expect(init.method).toBe("POST");
    expect(init.headers).toEqual({ apikey: "sb_publishable_xyz", Authorization: "Bearer access-1", "Content-Type": "application/json" });
    expect(JSON.parse(init.body as string)).toEqual({ action: "me", payload: { a: 1 } });
  });

  it.each<[string, Answer, string]>([
    ["a 401", json(401, { error: "whatever" }), "invalid_session"],
    ["another status with an error", json(409, { error: "campaign_changed" }), "campaign_changed"],
    ["another status without an error", json(500, { message: "boom" }), REQUEST_FAILED],
    ["another status with a body that is not JSON", { status: 502, body: "<html>" }, REQUEST_FAILED],
    ["a 200 that is not JSON", { status: 200, body: "<html>" }, NOT_COMPLETED],
    ["a network failure", "network", SERVICE_UNREACHABLE],
  ])("%s fails with its text", async (_name, answer, text) => {
    expect(await outcome(directRequest(harness(answer).inputs, "campaigns", {}))).toBe(text);
  });

  it("without a client or app info asks for a project, without a session for a sign-in", async () => {
    const none = harness(json(200, {}));
    expect(await outcome(directRequest({ ...none.inputs, client: () => null }, "me", {}))).toBe(CONNECT_FOR_ACTION);
    expect(await outcome(directRequest({ ...none.inputs, appInfo: () => null }, "me", {}))).toBe(CONNECT_FOR_ACTION);
    const signedOut = harness(json(200, {}), null);
    expect(await outcome(directRequest(signedOut.inputs, "me", {}))).toBe(SIGN_IN_TO_CONTINUE);
    expect(signedOut.requests).toHaveLength(0);
  });
});

describe("direct request time-outs", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it.each<[Action, number]>([
    ["checkout", 75_000],
    ["me", 25_000],
    ["preview_campaign" as Action, 35_000],
  ])("%s is aborted after %i ms, not before", async (action, ms) => {
    const h = harness("never");
    const pending = outcome(directRequest(h.inputs, action, {}));
    await vi.advanceTimersByTimeAsync(ms - 1);
    expect(h.requests[0].init.signal?.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.requests[0].init.signal?.aborted).toBe(true);
    expect(await pending).toBe(NOT_COMPLETED);
  });

  it("a reply in time leaves no timer behind", async () => {
    const h = harness(json(200, {}));
    await directRequest(h.inputs, "me", {});
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("payment links of a direct request", () => {
  it("a checkout reply's address is registered for opening once", async () => {
    const h = harness(json(200, { url: CHECKOUT_URL }));
    await directRequest(h.inputs, "checkout", {});
    expect(() => h.registry.consume(CHECKOUT_URL)).not.toThrow();
  });

  it("a checkout reply naming another host fails and registers nothing", async () => {
    const h = harness(json(200, { url: "https://pay.example.test/c" }));
    expect(await outcome(directRequest(h.inputs, "checkout", {}))).toBe("Invalid payment link.");
  });

  it("a checkout reply after the registry was cleared is refused", async () => {
    const h = harness(json(200, { url: CHECKOUT_URL }));
    const fetchImpl = h.inputs.fetch;
    h.inputs.fetch = (async (url: string, init: RequestInit) => {
      h.registry.clear();
      return fetchImpl(url, init);
    }) as typeof fetch;
    expect(await outcome(directRequest(h.inputs, "checkout", {}))).toBe("Session changed. Please retry.");
  });

  it.each<[string, Answer, boolean]>([
    ["a 401", json(401, {}), true],
    ["a suspended account", json(403, { error: "account_suspended" }), true],
    ["a closure under review", json(403, { error: "account_closure_requested" }), true],
    ["another refusal", json(403, { error: "campaign_changed" }), false],
  ])("%s clears the registry: %s", async (_name, answer, cleared) => {
    const h = harness(answer);
    h.registry.issue("checkout", CHECKOUT_URL, h.registry.generation);
    await outcome(directRequest(h.inputs, "campaigns", {}));
    expect(h.registry.generation).toBe(cleared ? 1 : 0);
    if (!cleared) expect(() => h.registry.consume(CHECKOUT_URL)).not.toThrow();
  });
});

describe("replies of an earlier client or sign-in", () => {
  it.each<[string, Action, "generation" | "epoch", string]>([
    ["a new client", "me", "generation", "obsolete_request"],
    ["a new client, guarded action", "growth_profile", "generation", "obsolete_request"],
    ["a new sign-in, guarded action", "growth_profile", "epoch", "obsolete_request"],
  ])("after %s (%s) the reply is dropped", async (_name, action, counter, text) => {
    const h = harness(json(200, { ok: true }));
    h.afterSessionRead = () => {
      h.counters[counter] += 1;
    };
    expect(await outcome(directRequest(h.inputs, action, {}))).toBe(text);
  });

  it("an unguarded action keeps its reply across a new sign-in", async () => {
    const h = harness(json(200, { ok: true }));
    h.afterSessionRead = () => {
      h.counters.epoch += 1;
    };
    expect(await outcome(directRequest(h.inputs, "offers_page", {}))).toEqual({ reply: { ok: true } });
  });

  it("a failed send after a new client is dropped too", async () => {
    const h = harness("network");
    const fetchImpl = h.inputs.fetch;
    h.inputs.fetch = ((url: string, init: RequestInit) => {
      h.counters.generation += 1;
      return fetchImpl(url, init);
    }) as typeof fetch;
    expect(await outcome(directRequest(h.inputs, "me", {}))).toBe("obsolete_request");
  });
});

describe("step-up and policy replies", () => {
  it("mfa_required calls the step-up handler with the action and user", async () => {
    const h = harness(json(403, { error: "mfa_required" }));
    expect(await outcome(directRequest(h.inputs, "checkout", {}))).toBe("mfa_required");
    expect(h.stepUp).toHaveBeenCalledWith("checkout", "user-1");
  });

  it("policy_required calls the policy handler while the sign-in stayed", async () => {
    const h = harness(json(403, { error: "policy_required" }));
    expect(await outcome(directRequest(h.inputs, "campaigns", {}))).toBe("policy_required");
    expect(h.policy).toHaveBeenCalledWith("campaigns", "user-1");
  });

  it("policy_required after a new sign-in opens no review", async () => {
    const h = harness(json(403, { error: "policy_required" }));
    h.afterSessionRead = () => {
      h.counters.epoch += 1;
    };
    expect(await outcome(directRequest(h.inputs, "campaigns", {}))).toBe("policy_required");
    expect(h.policy).not.toHaveBeenCalled();
  });
});
