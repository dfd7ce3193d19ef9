import { availableParallelism } from "node:os";
import { defineConfig } from "vitest/config";

// The built pages in chromium, driven from Node through playwright-core.
export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.e2e.test.ts"],
    testTimeout: 30_000,
    hookTimeout: 60_000,
    // A file's tests wait on its one browser much of the time: a worker per core keeps every core
    // busy (the default leaves one idle), each file with a browser, servers and folders of its own.
    maxWorkers: availableParallelism(),
    globalSetup: ["e2e/build-fixtures.ts", "e2e/browser/build-pages.ts"],
  },
});
