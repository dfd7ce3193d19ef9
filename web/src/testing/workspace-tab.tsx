// A tab of one browser showing the workspace page in browser mode, its backend the in-process
// stand-in: each load of the page is a fresh module graph (so a reload forgets everything the
// page held in memory), with the tab's own session storage and the window's local storage,
// which every tab of the browser shares. (jsdom fires no "storage" event; the page listens for
// none, so no tab needs one.)
import { vi } from "vitest";
import { render, type Rendered } from "./render";
import { settle } from "./workspace-page";
import { createSession, STAND_IN_KEY, standInFetch, type StandInSession } from "./stand-in";

export const TAB_BACKEND_URL = "https://standin.backend.example.test";

/** A tab's session storage: a map, as a browser keeps one per tab. */
export class TabSessionStorage {
  readonly items = new Map<string, string>();
  get length(): number {
    return this.items.size;
  }
  key(index: number): string | null {
    return [...this.items.keys()][index] ?? null;
  }
  getItem(key: string): string | null {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    this.items.set(key, String(value));
  }
  removeItem(key: string): void {
    this.items.delete(key);
  }
}

/** Signs the tab in as the stand-in's session of the account (a new account without one). */
export async function signInTab(storage: TabSessionStorage, userId?: string): Promise<StandInSession> {
  const session = await createSession({ ...(userId === undefined ? {} : { user_id: userId }), expires_in: 10_000_000 });
  const reply = await standInFetch(`${TAB_BACKEND_URL}/auth/v1/user`, {
    headers: { apikey: STAND_IN_KEY, Authorization: `Bearer ${session.access_token}` },
  });
  const user = (await reply.json()) as unknown;
  const label = new URL(TAB_BACKEND_URL).hostname.split(".")[0];
  storage.setItem(
    `sb-${label}-auth-token`,
    JSON.stringify({
      access_token: session.access_token,
      refresh_token: session.refresh_token,
      token_type: "bearer",
      expires_in: session.expires_in,
      expires_at: session.expires_at,
      user,
    }),
  );
  return session;
}

export interface TabOptions {
  /** The fetch of the tab's page; the stand-in's by default. */
  fetch?: typeof fetch;
  /** The page's address when it loads ("/?tab=Earnings"). */
  address?: string;
}

export interface BrowserTab {
  readonly sessionStorage: TabSessionStorage;
  /** The tab's page, rendered in a container of its own. */
  readonly container: HTMLElement;
  /** Closes the page and loads it again in the same tab. */
  reload(): Promise<void>;
  close(): void;
}

async function loadPage(storage: TabSessionStorage, options: TabOptions): Promise<Rendered> {
  vi.resetModules();
  vi.doMock("../bridge/bridge", async (original) => ({ ...(await original<typeof import("../bridge/bridge")>()), desktop: false }));
  vi.doMock("../client/operations", async () => {
    const { createBrowserOperations } = await import("../browser/browser-operations");
    const { paymentLinks } = await import("../money/payment-links");
    const pageFetch = options.fetch ?? standInFetch;
    return {
      browserMode: true,
      operations: createBrowserOperations({
        configuration: () => ({ url: TAB_BACKEND_URL, key: STAND_IN_KEY }),
        sessionStorage: storage,
        location: { origin: "https://pages.example.test", pathname: "/", search: "" },
        replaceAddress: () => undefined,
        navigate: () => undefined,
        open: () => undefined,
        fetch: (input, init) => pageFetch(input, init),
        now: () => Date.now(),
        randomUUID: () => crypto.randomUUID(),
        registry: paymentLinks,
      }),
    };
  });
  history.replaceState(null, "", options.address ?? "/");
  const { App } = await import("../app/App");
  const { WorkspaceBoundary } = await import("../app/WorkspaceBoundary");
  const view = render(
    <WorkspaceBoundary>
      <App />
    </WorkspaceBoundary>,
  );
  await settle();
  return view;
}

export async function openTab(storage: TabSessionStorage, options: TabOptions = {}): Promise<BrowserTab> {
  let view = await loadPage(storage, options);
  return {
    sessionStorage: storage,
    get container() {
      return view.container;
    },
    async reload() {
      view.unmount();
      view = await loadPage(storage, options);
    },
    close() {
      view.unmount();
    },
  };
}
