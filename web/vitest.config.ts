import { defineConfig } from "vitest/config";

// Rules and components, in jsdom, with the mock native bridge installed before any page module.
export default defineConfig({
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["src/testing/unit-setup.ts"],
  },
});
