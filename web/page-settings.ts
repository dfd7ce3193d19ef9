// The settings the pages print, fixed when they are built. A CMake build hands over its configured
// values in the file that ORVANE_PAGE_SETTINGS names; the pages built on their own take the same
// settings from the CMake files: the project version of the top CMakeLists.txt, the web
// domain's default in the shell's and the payment providers' hosts in core's.
import { readFileSync } from "node:fs";
import { join } from "node:path";

export interface PageSettings {
  version: string;
  webDomain: string;
  /** The hosted backend service's domain; the community features need a backend one label under it. */
  hostedDomain: string;
  /** The payment providers' hosts that payment links may name. */
  providerHosts: ProviderHosts;
  /** Present only for the pages built for a web host: the backend they talk to directly. */
  browser?: BrowserSettings;
}

export interface BrowserSettings {
  backendUrl: string;
  backendKey: string;
}

export interface ProviderHosts {
  whop: string;
  whopSandbox: string;
  stripeCheckout: string;
  stripeConnect: string;
}

const HOST_SETTINGS: Record<keyof ProviderHosts, string> = {
  whop: "ORVANE_WHOP_HOST",
  whopSandbox: "ORVANE_WHOP_SANDBOX_HOST",
  stripeCheckout: "ORVANE_STRIPE_CHECKOUT_HOST",
  stripeConnect: "ORVANE_STRIPE_CONNECT_HOST",
};

const ROOT = join(import.meta.dirname, "..");

type Read = (path: string) => string;
const readText: Read = (path) => readFileSync(path, "utf8");

function found(text: string, pattern: RegExp, what: string): string {
  const value = pattern.exec(text)?.[1];
  if (!value) throw new Error(`page settings: no ${what}`);
  return value;
}

export function pageSettings(env: Record<string, string | undefined> = process.env, read: Read = readText): PageSettings {
  const file = env.ORVANE_PAGE_SETTINGS;
  if (file) {
    const given = JSON.parse(read(file)) as Partial<PageSettings>;
    const text = (value: unknown, what: string) => found(typeof value === "string" ? value : "", /^(\S+)$/, what);
    const hosts = (given.providerHosts ?? {}) as Partial<ProviderHosts>;
    return {
      version: text(given.version, `version in ${file}`),
      webDomain: text(given.webDomain, `web domain in ${file}`),
      hostedDomain: text(given.hostedDomain, `hosted domain in ${file}`),
      providerHosts: providerHosts((name) => text(hosts[name], `${HOST_SETTINGS[name]} in ${file}`)),
    };
  }
  const shell = read(join(ROOT, "desktop/shell/CMakeLists.txt"));
  const core = read(join(ROOT, "core/CMakeLists.txt"));
  return {
    version: found(read(join(ROOT, "CMakeLists.txt")), /^project\(orvane VERSION (\S+)/m, "project version"),
    webDomain: found(shell, /^set\(ORVANE_WEB_DOMAIN "([^"]+)" CACHE/m, "web domain"),
    hostedDomain: found(shell, /^set\(ORVANE_HOSTED_DOMAIN "([^"]+)" CACHE/m, "hosted domain"),
    providerHosts: providerHosts((name) =>
      found(core, new RegExp(`^set\\(${HOST_SETTINGS[name]} "([^"]+)" CACHE`, "m"), HOST_SETTINGS[name]),
    ),
  };
}

function providerHosts(value: (name: keyof ProviderHosts) => string): ProviderHosts {
  return {
    whop: value("whop"),
    whopSandbox: value("whopSandbox"),
    stripeCheckout: value("stripeCheckout"),
    stripeConnect: value("stripeConnect"),
  };
}

/** The settings as the constants the page code reads. */
export function pageDefines(settings: PageSettings): Record<string, string> {
  return {
    __ORVANE_VERSION__: JSON.stringify(settings.version),
    __ORVANE_WEB_DOMAIN__: JSON.stringify(settings.webDomain),
    __ORVANE_HOSTED_DOMAIN__: JSON.stringify(settings.hostedDomain),
    __ORVANE_PROVIDER_HOSTS__: JSON.stringify(settings.providerHosts),
    __ORVANE_BROWSER__: JSON.stringify(settings.browser !== undefined),
    __ORVANE_BACKEND_URL__: JSON.stringify(settings.browser?.backendUrl ?? ""),
    __ORVANE_BACKEND_KEY__: JSON.stringify(settings.browser?.backendKey ?? ""),
  };
}
