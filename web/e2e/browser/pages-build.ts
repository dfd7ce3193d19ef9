// Builds the browser pages for the test hosted domain, with the stand-in's project as the backend,
// through the same configuration and settings check as any browser build.
import { execFileSync } from "node:child_process";
import { join } from "node:path";

const WEB = join(import.meta.dirname, "..", "..");

export interface BrowserBuild {
  hostedDomain: string;
  backendUrl: string;
  publishableKey: string;
  outDir: string;
}

export function buildBrowserPages(build: BrowserBuild): void {
  execFileSync(process.execPath, [join(WEB, "node_modules", "vite", "bin", "vite.js"), "build", "--config", "vite.browser.config.ts", "--logLevel", "warn"], {
    cwd: WEB,
    stdio: ["ignore", "ignore", "pipe"],
    env: {
      ...process.env,
      ORVANE_HOSTED_DOMAIN: build.hostedDomain,
      ORVANE_BACKEND_URL: build.backendUrl,
      ORVANE_PUBLISHABLE_KEY: build.publishableKey,
      ORVANE_BROWSER_OUT_DIR: build.outDir,
    },
  });
}
