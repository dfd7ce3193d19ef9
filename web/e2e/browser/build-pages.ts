// Builds the browser pages once per run, before any test file starts: Vite refuses a second build
// of this project while one runs, so files that each built their own failed when they overlapped.
// Each file's harness copies the result into a folder of its own.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { TestProject } from "vitest/node";
import { HOSTED_DOMAIN } from "../csp";
import { BACKEND_URL, PUBLISHABLE_KEY } from "./hosts";
import { buildBrowserPages } from "./pages-build";

declare module "vitest" {
  export interface ProvidedContext {
    browserPagesDist: string;
  }
}

export default function setup(project: TestProject): () => void {
  const outDir = mkdtempSync(join(tmpdir(), "orvane-browser-pages-"));
  buildBrowserPages({ hostedDomain: HOSTED_DOMAIN, backendUrl: BACKEND_URL, publishableKey: PUBLISHABLE_KEY, outDir });
  project.provide("browserPagesDist", outDir);
  return () => rmSync(outDir, { recursive: true, force: true });
}
