// The stand-in backend (testing/backend) in the test's own process: a fetch that hands each
// request to the stand-in's dispatch and carries out its outcome as a network would, and the
// stand-in's control routes. The stand-in's rules and faults are the server's own, never a copy.
//
// Import it at the top of a test file. Its store lives in module state of testing/backend; a
// test that calls `vi.resetModules()` and imports again would evaluate those modules afresh, so
// the first evaluation is kept on globalThis and every later import uses it: one store per file.
import * as evaluated from "../../../testing/backend/dispatch.mjs";
import type { StandInOutcome, StandInReply } from "../../../testing/backend/dispatch.mjs";
import { kStepSeconds } from "../../../testing/backend/totp.mjs";
import { vi } from "vitest";

const shared = globalThis as { __orvaneStandIn?: typeof evaluated };
const standIn = (shared.__orvaneStandIn ??= evaluated);

/** The origin the control routes see as the stand-in's own (the addresses they hand out). */
export const STAND_IN_ORIGIN = "https://stand-in.example.test";
export const STAND_IN_KEY = standIn.kDefaultPublishableKey;
/** Seconds of one TOTP code step on the stand-in's clock. */
export const CODE_STEP_SECONDS = kStepSeconds;

// What a network does with each outcome: a reply whose announced length is not its body's is
// cut off mid-body; a dropped or reset connection fails the fetch as undici does.
const kNullBodyStatuses = new Set([101, 103, 204, 205, 304]);

function replyResponse(url: string, method: string, reply: StandInReply): Response {
  const { status, headers, bytes, cut } = standIn.replyBytes(reply);
  const body = method === "HEAD" || kNullBodyStatuses.has(status) ? null : new ReadableStream<Uint8Array>({
    start(controller) {
      controller.enqueue(new Uint8Array(bytes));
      if (cut) controller.error(new TypeError("terminated"));
      else controller.close();
    },
  });
  const response = new Response(body, { status, headers: Object.entries(headers).map(([name, value]) => [name, String(value)]) });
  Object.defineProperty(response, "url", { value: url });
  return response;
}

const connectionFailure = () => new TypeError("fetch failed");

async function plainRequest(input: RequestInfo | URL, init: RequestInit | undefined, signal: AbortSignal) {
  // Node's Request refuses jsdom's AbortSignal: the signal is handled here, not by Request.
  const { signal: _ignored, ...rest } = init ?? {};
  const request = new Request(input instanceof URL ? input.href : input, { ...rest, ...(rest.body ? { duplex: "half" } : {}) } as RequestInit);
  const url = new URL(request.url);
  const raw = Buffer.from(await request.arrayBuffer());
  const headers = Object.fromEntries(request.headers);
  const parsed = standIn.parseJsonBody(raw, headers["content-type"]);
  return {
    url,
    parsed,
    plain: { method: request.method, path: url.pathname, query: url.searchParams, headers, raw, json: parsed.json, reused: false, signal },
  };
}

async function outcomeOf(input: RequestInfo | URL, init: RequestInit | undefined, signal: AbortSignal, pagesOrigin: string | undefined) {
  const { url, parsed, plain } = await plainRequest(input, init, signal);
  if (parsed.reply) return { url, method: plain.method, outcome: parsed.reply as StandInOutcome };
  try {
    return { url, method: plain.method, outcome: await standIn.dispatch(plain, { origin: url.origin, pagesOrigin }) };
  } catch (error) {
    // What the server answers when a route throws: a fault of the stand-in, said loudly.
    console.error(`stand-in: ${(error as Error).message}`);
    return { url, method: plain.method, outcome: { kind: "reply", status: 500, body: { error: "internal" } } as StandInOutcome };
  }
}

/**
 * A fetch answered by the stand-in, for any URL: a reply resolves; `drop` and
 * `commit_then_drop` reject with a TypeError as a lost connection does; `hang` never settles
 * until the signal aborts (rejecting with its reason) or a reset drops it; `truncated` resolves
 * with a body whose reading fails; `bad_body` with a body that is not JSON; `hold` waits for
 * `releaseHeld`. Every request counts as sent on a new connection (`drop: "reused"` never fires);
 * a redirect is given as it came (its Location readable), never followed. `pagesOrigin`: the
 * browser pages' origin, which the sign-in redirect may return to (server.mjs's --pages-origin).
 */
export function makeStandInFetch({ pagesOrigin }: { pagesOrigin?: string } = {}): typeof fetch {
  return (input, init) => fetchThroughStandIn(input, init, pagesOrigin);
}

/** The stand-in's fetch without a pages origin (the desktop's loopback redirect only). */
export const standInFetch = makeStandInFetch();

function fetchThroughStandIn(input: RequestInfo | URL, init: RequestInit | undefined, pagesOrigin: string | undefined): Promise<Response> {
  const signal = init?.signal ?? (input instanceof Request ? input.signal : null);
  if (signal?.aborted) return Promise.reject(signal.reason);
  const client = new AbortController();
  return new Promise<Response>((resolve, reject) => {
    const onAbort = () => {
      client.abort();
      reject(signal?.reason);
    };
    signal?.addEventListener("abort", onAbort, { once: true });
    const settle = (run: () => void) => {
      signal?.removeEventListener("abort", onAbort);
      if (!client.signal.aborted) run();
    };
    outcomeOf(input, init, client.signal, pagesOrigin).then(({ url, method, outcome }) => {
      if (outcome.kind === "reply") settle(() => resolve(replyResponse(url.href, method, outcome)));
      else if (outcome.kind === "drop") settle(() => reject(connectionFailure()));
      else void outcome.dropped.then(() => settle(() => reject(connectionFailure())));
    }, (error: unknown) => settle(() => reject(error)));
  });
}

async function controlCall<T>(method: "GET" | "POST", route: string, query: Record<string, string | number> | undefined, body: unknown): Promise<T> {
  const search = new URLSearchParams(Object.entries(query ?? {}).map(([name, value]) => [name, String(value)]));
  const raw = Buffer.from(body === undefined ? "" : JSON.stringify(body));
  const outcome = await standIn.dispatch({
    method, path: `/__control/${route}`, query: search, headers: {}, raw, json: body, reused: false,
  }, { origin: STAND_IN_ORIGIN });
  if (outcome.kind !== "reply" || outcome.status !== 200) {
    throw new Error(`stand-in control ${route}: ${JSON.stringify(outcome.kind === "reply" ? outcome.body : outcome.kind)}`);
  }
  return outcome.body as T;
}

/** POST /__control/<route> (routes/control.mjs); gives the reply's body, throws on a refusal. */
export function control<T = any>(route: string, body: unknown = {}): Promise<T> {
  return controlCall<T>("POST", route, undefined, body);
}

/** GET /__control/<route>?<query>. */
export function controlGet<T = any>(route: string, query?: Record<string, string | number>): Promise<T> {
  return controlCall<T>("GET", route, query, undefined);
}

/**
 * Forgets everything (accounts, faults, log, held and hung requests) and freezes the stand-in's
 * clock at `now` (whole seconds; the real time by default), so that a sequence replays the same.
 * Call it before each generated sequence.
 */
export async function resetStandIn(now = Math.floor(Date.now() / 1000)): Promise<number> {
  await control("reset");
  return setStandInClock(now);
}

/** A scripted fault for the next request to `route` (faults.mjs); gives how many are queued. */
export async function queueFault(fault: { route: string; action?: string; [name: string]: unknown }): Promise<number> {
  return (await control<{ queued: number }>("faults", fault)).queued;
}

/** Lets every held request go on; gives how many there were. */
export async function releaseHeld(): Promise<number> {
  return (await control<{ released: number }>("release")).released;
}

/** Moves the stand-in's clock; gives its new now. */
export async function advanceClock(seconds: number): Promise<number> {
  return (await control<{ now: number }>("clock", { advance: seconds })).now;
}

/** Sets the stand-in's clock (whole seconds), frozen there; gives it. */
export async function setStandInClock(now: number): Promise<number> {
  return (await control<{ now: number }>("clock", { now })).now;
}

/** The stand-in's now, in whole seconds. */
export async function standInNow(): Promise<number> {
  return (await control<{ now: number }>("clock", {})).now;
}

/** Moves the clock one code step on: the stand-in refuses a code of a step already used. */
export function nextCodeStep(): Promise<number> {
  return advanceClock(CODE_STEP_SECONDS);
}

/** The code an authenticator app shows now for the factor. */
export async function factorCode(factorId: string): Promise<string> {
  return (await controlGet<{ code: string }>("factors/code", { factor_id: factorId })).code;
}

export interface StandInSession {
  user_id: string;
  session_id: string;
  access_token: string;
  refresh_token: string;
  expires_in: number;
  expires_at: number;
}

/** A new server session (and its account when new), as a sign-in makes one. */
export function createSession(options: { user_id?: string; email?: string; aal?: string; expires_in?: number; label?: string } = {}): Promise<StandInSession> {
  return control<StandInSession>("session", options);
}

export interface StandInLogEntry {
  seq: number;
  method: string;
  route: string;
  outcome: string;
  status?: number;
  apikey: string;
  bearer: boolean;
  action?: string;
  fault?: string[];
  [field: string]: unknown;
}

/** The request log (log.mjs), of one route when given. */
export async function readLog(route?: string): Promise<StandInLogEntry[]> {
  return (await controlGet<{ entries: StandInLogEntry[] }>("log", route === undefined ? undefined : { route })).entries;
}

/** Waits until the log has an entry that `match` accepts (a request held, hung...); gives it. */
export async function untilLogged(match: (entry: StandInLogEntry) => boolean): Promise<StandInLogEntry> {
  let found: StandInLogEntry | undefined;
  await vi.waitFor(async () => {
    found = (await readLog()).find(match);
    if (!found) throw new Error("not logged yet");
  }, { timeout: 20_000, interval: 5 });
  return found!;
}
