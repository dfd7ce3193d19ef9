// Builds the component fixtures once per run (their configuration: fixtures/vite.config.ts) into
// a folder of their own that the harness serves beside the built pages.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { build } from "vite";
import type { TestProject } from "vitest/node";

declare module "vitest" {
  export interface ProvidedContext {
    fixturesDist: string;
  }
}

export default async function setup(project: TestProject): Promise<() => void> {
  const outDir = mkdtempSync(join(tmpdir(), "orvane-fixtures-"));
  await build({ configFile: join(import.meta.dirname, "fixtures", "vite.config.ts"), build: { outDir } });
  project.provide("fixturesDist", outDir);
  return () => rmSync(outDir, { recursive: true, force: true });
}
