// A tab of the browser build in the test's own process, as a browser has it: each load of the tab is
// a page module graph of its own (command client, backend client, operations table) over the tab's
// own session storage, and leaving the page (a reload, the sign-in service) ends that graph: its
// storage reads nothing and takes nothing, its requests never answer, as a closed page's would.
// Each load does with the commands what the workspace does: its `work` single flight, the start-up,
// the session issue and the pending sign-out notice, so that a test drives the pages as a person.
//
// A test calls `vi.resetModules` through `load` only; import the stand-in (./stand-in) at the top of
// the test file, before any load.
import { AsyncLocalStorage } from "node:async_hooks";
import { join } from "node:path";
import { vi } from "vitest";
import type { BrowserPage } from "../browser/browser-operations";
import type { QueuedRevocation } from "../browser/revocation-queue";
import { STAND_IN_KEY } from "./stand-in";

export const BACKEND_URL = "https://abcd1234.backend.example.test";
/** A loopback origin, which the stand-in's sign-in page takes as a redirect address. */
export const PAGES_ORIGIN = "http://127.0.0.1:4173";
export const SESSION_KEY = "sb-abcd1234-auth-token";

export type OperationKind = "start-up" | "action" | "sign-out" | "retry" | "sign-in";

/** Which page load, doing what, a request was made for. */
export interface RequestContext {
  tab: string;
  load: number;
  kind: OperationKind;
}

export const requestContext = new AsyncLocalStorage<RequestContext>();

/** What a sign-out or retry asked about: the sessions it was to end, and which were already ended. */
export interface Ask {
  concerned: string[];
  endedAtAsk: string[];
  /** True when no request met a fault while it ran. */
  faultFree: boolean;
}

/** What the tab needs of the test: the network and what the service has ended. */
export interface TabWorld {
  fetch(input: RequestInfo | URL, init?: RequestInit): Promise<Response>;
  beginAsk(concerned: string[]): () => Ask;
}

const OPERATIONS_MODULE = join(import.meta.dirname, "../client/operations.ts");
const QUEUE_MODULE = join(import.meta.dirname, "../browser/revocation-queue.ts");

/** The answers that say the service no longer takes the session. */
const SESSION_REFUSALS = new Set(["session_not_found", "refresh_token_not_found", "refresh_token_already_used", "user_not_found", "invalid_session"]);

async function refusesSession(response: Response): Promise<boolean> {
  if (response.status === 401) return true;
  if (response.status < 400 || response.status > 404) return false;
  try {
    const body = (await response.clone().json()) as Record<string, unknown>;
    return SESSION_REFUSALS.has(String(body.error_code ?? body.error));
  } catch {
    return false;
  }
}

const never = <T>() => new Promise<T>(() => undefined);

/** The session id in the access token stored under the session key, or null. */
export function storedSessionId(text: string | null): string | null {
  try {
    const token = (JSON.parse(text ?? "null") as { access_token?: unknown } | null)?.access_token;
    if (typeof token !== "string") return null;
    const claims = JSON.parse(Buffer.from(token.split(".")[1], "base64url").toString("utf8")) as { session_id?: unknown };
    return typeof claims.session_id === "string" ? claims.session_id : null;
  } catch {
    return null;
  }
}

export class TabStorage {
  readonly items = new Map<string, string>();
  getItem = (key: string) => this.items.get(key) ?? null;
  setItem = (key: string, value: string) => void this.items.set(key, String(value));
  removeItem = (key: string) => void this.items.delete(key);
  key = (index: number) => [...this.items.keys()][index] ?? null;
  get length() {
    return this.items.size;
  }
}

async function loadGraph(load: PageLoad, page: Omit<BrowserPage, "registry">) {
  vi.resetModules();
  // The operations table's revocation queue, so that the test can read what the page keeps.
  vi.doMock(QUEUE_MODULE, async (importOriginal) => {
    const real = await importOriginal<typeof import("../browser/revocation-queue")>();
    class Recorded extends real.RevocationQueue {
      constructor(...args: ConstructorParameters<typeof real.RevocationQueue>) {
        super(...args);
        load.queue = this;
      }
    }
    return { ...real, RevocationQueue: Recorded };
  });
  vi.doMock(OPERATIONS_MODULE, async () => {
    const { createBrowserOperations } = await import("../browser/browser-operations");
    const { PaymentLinkRegistry } = await import("../money/payment-links");
    return { browserMode: true, operations: createBrowserOperations({ ...page, registry: new PaymentLinkRegistry(() => Date.now()) }) };
  });
  // One after another: imports side by side would each make the mocked table.
  const commands = await import("../client/commands");
  const account = await import("../client/account");
  const sessions = await import("../views/preferences/sessions");
  const reasons = await import("../bridge/reason-text");
  const sessionErrors = await import("../messages/session-errors");
  const errors = await import("../messages/error-text");
  return { commands, account, sessions, reasons, sessionErrors, errors };
}

type Graph = Awaited<ReturnType<typeof loadGraph>>;

/** One load of the tab: its page module graph and what the workspace shows. */
export class PageLoad {
  me: unknown = null;
  sessionIssue = false;
  /** "Server sign-out is pending. …" with "Retry server sign-out". */
  pending = false;
  busy = false;
  startupError = "";
  error = "";
  /** The address the page was told to leave for. */
  leavingFor: string | null = null;
  /** A start-up or action request of this load was answered with a refusal of its session. */
  refused = false;
  /** The last sign-out or retry that set the notice. */
  lastAsk: Ask | null = null;
  queue: { list(): QueuedRevocation[] } | null = null;
  /** Operations of the person (and the start-up) not finished. */
  running = 0;
  /** Sign-outs and retries among them. */
  revoking = 0;
  graph!: Graph;

  constructor(
    readonly tab: Tab,
    readonly id: number,
  ) {}

  get live(): boolean {
    return this.tab.page === this;
  }

  queuedSessions(): string[] {
    return (this.queue?.list() ?? []).map((entry) => entry.session.sessionId ?? "");
  }

  /** Runs an operation of this load to its end, its requests known as this load's. */
  private run(kind: OperationKind, operation: () => Promise<void>): void {
    const revoking = kind === "sign-out" || kind === "retry";
    this.running += 1;
    if (revoking) this.revoking += 1;
    void requestContext
      .run({ tab: this.tab.name, load: this.id, kind }, async () => {
        try {
          await operation();
        } catch (failure) {
          this.reportError(failure);
        }
      })
      .finally(() => {
        this.running -= 1;
        if (revoking) this.revoking -= 1;
      });
  }

  /** The workspace's `work`: one operation at a time, the buttons disabled meanwhile. */
  private work(kind: OperationKind, operation: () => Promise<void>): void {
    if (this.busy) return;
    this.busy = true;
    this.error = "";
    this.run(kind, async () => {
      try {
        await operation();
      } finally {
        this.busy = false;
      }
    });
  }

  private reportError(failure: unknown): void {
    const message = this.graph.reasons.toCommandError(failure).message;
    if (message === "obsolete_request") return;
    if (this.graph.sessionErrors.isSessionError(message)) {
      this.sessionIssue = true;
      this.error = "";
    } else {
      this.error = message;
    }
  }

  /** The workspace's notice after a sign-out or retry: shown while the result is false. */
  private answered(confirmed: boolean, begun: () => Ask): void {
    this.pending = !confirmed;
    this.lastAsk = confirmed ? null : begun();
  }

  startUp(): void {
    this.run("start-up", async () => {
      let info: { configured: boolean };
      try {
        info = await this.graph.commands.start();
      } catch (failure) {
        this.startupError = this.graph.errors.errorText(failure);
        return;
      }
      if (!info.configured) return;
      try {
        this.me = await this.graph.account.loadAccountSummary();
      } catch (failure) {
        const message = this.graph.reasons.toCommandError(failure).message;
        if (!this.graph.sessionErrors.isSessionError(message)) this.startupError = this.graph.errors.errorText(failure);
      }
    });
  }

  /** Sign-outs an earlier load left unconfirmed: the notice shows and they are retried at once. */
  resume(): void {
    this.run("start-up", async () => {
      if (!(await this.graph.commands.signOutPending())) return;
      this.pending = true;
      this.retry();
    });
  }

  /** "Continue with Google": the page leaves for the sign-in service. */
  signIn(): void {
    this.work("sign-in", async () => {
      await this.graph.commands.googleSignIn();
    });
  }

  /** "Sign out", or "Sign in again" of the session issue. */
  signOut(): void {
    this.work("sign-out", async () => {
      const captured = this.tab.storedSession();
      if (captured !== null) this.tab.left.push(captured);
      const concerned = [...new Set([...(captured === null ? [] : [captured]), ...this.queuedSessions()])];
      const begun = this.tab.world.beginAsk(concerned);
      this.sessionIssue = true;
      this.me = null;
      this.answered(await this.graph.commands.signOut(), begun);
      this.sessionIssue = false;
    });
  }

  /** "Retry server sign-out". */
  retry(): void {
    this.work("retry", async () => {
      const concerned = this.queuedSessions();
      const begun = this.tab.world.beginAsk(concerned);
      this.answered(await this.graph.commands.retrySignOut(), begun);
    });
  }

  /** An action that needs the session: the account summary read again. */
  act(): void {
    this.run("action", async () => {
      this.me = await this.graph.account.loadAccountSummary();
    });
  }

  /** "Sign out other sessions", confirmed. */
  signOutOthers(): void {
    this.run("action", async () => {
      await this.graph.sessions.signOutOthers();
    });
  }
}

export class Tab {
  readonly storage = new TabStorage();
  page: PageLoad | null = null;
  /** Where the page went when it left for the sign-in service; null while a page of the tab is open. */
  away: string | null = null;
  /** The page's address, as the page last replaced it. */
  address = "/";
  /** Sessions this tab signed out of or replaced, oldest first. */
  readonly left: string[] = [];
  private loads = 0;

  constructor(
    readonly name: string,
    readonly world: TabWorld,
  ) {}

  storedSession(): string | null {
    return storedSessionId(this.storage.getItem(SESSION_KEY));
  }

  /** Opens `address` in the tab, ending the page that was open; the start-up runs. */
  async open(address: string): Promise<PageLoad> {
    const load = new PageLoad(this, (this.loads += 1));
    this.page = load;
    this.away = null;
    this.address = address;
    const url = new URL(address, PAGES_ORIGIN);
    load.graph = await loadGraph(load, this.pageOf(load, url));
    load.startUp();
    load.resume();
    return load;
  }

  /** The page leaves for the address it was told to go to. */
  leave(): void {
    if (this.page?.leavingFor == null) return;
    this.away = this.page.leavingFor;
    this.page = null;
  }

  private pageOf(load: PageLoad, url: URL): Omit<BrowserPage, "registry"> {
    const live = () => load.live;
    const storage = this.storage;
    return {
      configuration: () => ({ url: BACKEND_URL, key: STAND_IN_KEY }),
      sessionStorage: {
        getItem: (key) => (live() ? storage.getItem(key) : null),
        setItem: (key, value) => void (live() && storage.setItem(key, value)),
        removeItem: (key) => void (live() && storage.removeItem(key)),
        key: (index) => (live() ? storage.key(index) : null),
        get length() {
          return live() ? storage.length : 0;
        },
      },
      location: { origin: PAGES_ORIGIN, pathname: url.pathname, search: url.search },
      replaceAddress: (path) => void (live() && (this.address = path)),
      navigate: (address) => void (live() && (load.leavingFor = address)),
      open: () => undefined,
      fetch: async (input, init) => {
        if (!live()) return never();
        const context = requestContext.getStore();
        let response: Response;
        try {
          response = await this.world.fetch(input, init);
        } catch (failure) {
          if (!live()) return never();
          throw failure;
        }
        if (!live()) return never();
        const ownRequest = context?.load === load.id && context.tab === this.name && (context.kind === "start-up" || context.kind === "action");
        if (ownRequest && (await refusesSession(response))) load.refused = true;
        return response;
      },
      now: () => Date.now(),
      randomUUID: () => crypto.randomUUID(),
    };
  }
}
