import { availableParallelism } from "node:os";
import { defineConfig } from "vitest/config";

// The built pages in chromium, driven from Node through playwright-core.
export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.e2e.test.ts"],
    testTimeout: 30_000,
    hookTimeout: 60_000,
    // A file's tests wait on its one browser much of the time, so two files run side by side, each
    // with a browser, servers and folders of its own. More gain nothing: on eight cores four and
    // eight workers took longer than two, the browsers' own threads then starving each other into
    // timeouts.
    maxWorkers: Math.min(2, availableParallelism()),
    globalSetup: ["e2e/build-fixtures.ts", "e2e/browser/build-pages.ts"],
  },
});
