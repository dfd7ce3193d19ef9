// Builds the component fixtures once per run, with the pages' own Vite configuration, into a
// folder of their own that the harness serves beside the built pages.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { build } from "vite";
import type { TestProject } from "vitest/node";
import config from "../vite.config";

declare module "vitest" {
  export interface ProvidedContext {
    fixturesDist: string;
  }
}

export default async function setup(project: TestProject): Promise<() => void> {
  const outDir = mkdtempSync(join(tmpdir(), "orvane-fixtures-"));
  await build({
    ...config,
    configFile: false,
    root: join(import.meta.dirname, ".."),
    logLevel: "warn",
    build: {
      ...config.build,
      outDir,
      emptyOutDir: true,
      rolldownOptions: { input: { fixtures: "e2e/fixtures/index.html" } },
    },
  });
  project.provide("fixturesDist", outDir);
  return () => rmSync(outDir, { recursive: true, force: true });
}
