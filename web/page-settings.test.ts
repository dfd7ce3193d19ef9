import { describe, expect, it } from "vitest";
import { pageSettings } from "./page-settings.ts";

const FILES: Record<string, string> = {
  "CMakeLists.txt": 'cmake_minimum_required(VERSION 3.25)\nproject(orvane VERSION 2.3.4 LANGUAGES C CXX)\n',
  "desktop/shell/CMakeLists.txt":
    'set(ORVANE_HOSTED_DOMAIN "hosted.example" CACHE STRING "…")\nset(ORVANE_WEB_DOMAIN "web.example" CACHE STRING "…")\n',
  "core/CMakeLists.txt":
    'set(ORVANE_WHOP_HOST "w.example" CACHE STRING "…")\nset(ORVANE_WHOP_SANDBOX_HOST "ws.example" CACHE STRING "…")\n' +
    'set(ORVANE_STRIPE_CHECKOUT_HOST "sc.example" CACHE STRING "…")\nset(ORVANE_STRIPE_CONNECT_HOST "sn.example" CACHE STRING "…")\n',
  "/build/page-settings.json":
    '{"version": "5.6.7", "webDomain": "configured.example", "hostedDomain": "hosted.configured.example", "providerHosts": ' +
    '{"whop": "w.configured", "whopSandbox": "ws.configured", "stripeCheckout": "sc.configured", "stripeConnect": "sn.configured"}}',
  "/build/half.json": '{"version": "5.6.7"}',
};

const read = (path: string) => {
  const names = Object.keys(FILES).sort((a, b) => b.length - a.length);
  const key = names.find((name) => path === name || path.endsWith(`/${name}`));
  if (!key) throw new Error(`unexpected read of ${path}`);
  return FILES[key];
};

describe("page settings", () => {
  it.each<[string, Record<string, string>, object]>([
    ["the pages built on their own read the CMake files", {}, {
      version: "2.3.4", webDomain: "web.example", hostedDomain: "hosted.example",
      providerHosts: { whop: "w.example", whopSandbox: "ws.example", stripeCheckout: "sc.example", stripeConnect: "sn.example" },
    }],
    ["a CMake build hands over its values", { ORVANE_PAGE_SETTINGS: "/build/page-settings.json" }, {
      version: "5.6.7", webDomain: "configured.example", hostedDomain: "hosted.configured.example",
      providerHosts: { whop: "w.configured", whopSandbox: "ws.configured", stripeCheckout: "sc.configured", stripeConnect: "sn.configured" },
    }],
  ])("%s", (_name, env, settings) => {
    expect(pageSettings(env, read)).toEqual(settings);
  });

  it("a settings file without a value fails the build", () => {
    expect(() => pageSettings({ ORVANE_PAGE_SETTINGS: "/build/half.json" }, read)).toThrow("no web domain");
  });
});
