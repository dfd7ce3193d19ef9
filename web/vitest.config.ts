import { defineConfig } from "vitest/config";

// Rules and components, in jsdom.
export default defineConfig({
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
  },
});
