// The browser build: the same pages built for a web host. Its settings (hosted domain, backend URL
// and publishable key) are refused here, when the pages are built, if they would fail the check the
// pages apply at start-up; the build also emits the header set the web host must send.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { checkBackendConfig, type BackendConfig } from "./src/browser/backend-config.ts";

export interface BrowserBuildSettings {
  hostedDomain: string;
  /** The checked backend origin and key; both empty when no backend is configured. */
  backend: BackendConfig;
}

/** The file, in the common static-host format ("_headers"), that names the headers of every path. */
export const HEADERS_FILE = "_headers";

const POLICY = join(import.meta.dirname, "..", "desktop", "shell", "content-security-policy.txt");
// The native bridge's sources: a web host has no bridge to reach.
const BRIDGE_SOURCES = new Set(["ipc:", "http://ipc.localhost"]);

/**
 * ORVANE_HOSTED_DOMAIN (else the desktop's hosted domain), ORVANE_BACKEND_URL and
 * ORVANE_PUBLISHABLE_KEY; throws when they break the configuration check.
 */
export function browserSettings(env: Record<string, string | undefined>, defaultHostedDomain: string): BrowserBuildSettings {
  const hostedDomain = env.ORVANE_HOSTED_DOMAIN || defaultHostedDomain;
  try {
    const backend = checkBackendConfig(env.ORVANE_BACKEND_URL ?? "", env.ORVANE_PUBLISHABLE_KEY ?? "", hostedDomain);
    return { hostedDomain, backend };
  } catch (error) {
    throw new Error(`browser build refused: ORVANE_BACKEND_URL and ORVANE_PUBLISHABLE_KEY: ${(error as Error).message}`);
  }
}

/** The desktop page policy with the backend origin as the only backend source, no bridge, and no framing. */
export function browserContentSecurityPolicy(backendOrigin: string, read: (path: string) => string = (p) => readFileSync(p, "utf8")): string {
  const directives = read(POLICY)
    .split("\n")
    .filter((line) => line.trim() !== "")
    .map((line) => {
      const [name, ...sources] = line.trim().replaceAll("@ORVANE_BACKEND_SOURCE@", backendOrigin).split(/\s+/);
      const kept = sources.filter((source) => source !== "" && !BRIDGE_SOURCES.has(source));
      return [name, ...(kept.length > 0 ? kept : ["'none'"])].join(" ");
    });
  return [...directives, "frame-ancestors 'none'"].join("; ");
}

export function browserHeaders(backendOrigin: string): Record<string, string> {
  return {
    "Content-Security-Policy": browserContentSecurityPolicy(backendOrigin),
    "Referrer-Policy": "no-referrer",
    "X-Content-Type-Options": "nosniff",
  };
}

/** The headers for every path of the site, as HEADERS_FILE holds them. */
export function headersFileText(headers: Record<string, string>): string {
  return ["/*", ...Object.entries(headers).map(([name, value]) => `  ${name}: ${value}`), ""].join("\n");
}
