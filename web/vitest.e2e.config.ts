import { defineConfig } from "vitest/config";

// The built pages in chromium, driven from Node through playwright-core.
export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.e2e.test.ts"],
    testTimeout: 30_000,
    hookTimeout: 60_000,
    fileParallelism: false,
    globalSetup: ["e2e/build-fixtures.ts"],
  },
});
