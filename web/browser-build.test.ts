import { describe, expect, it } from "vitest";
import { browserContentSecurityPolicy, browserSettings, headersFileText } from "./browser-build.ts";

const URL = "https://proj.backend.test";
const KEY = "sb_publishable_abc";

describe("browser build settings", () => {
  it.each<[string, Record<string, string>, string]>([
    ["a port on the backend URL", { ORVANE_BACKEND_URL: `${URL}:8443`, ORVANE_PUBLISHABLE_KEY: KEY }, "Use a hosted Supabase project URL."],
    ["a backend outside the hosted domain", { ORVANE_BACKEND_URL: "https://proj.elsewhere.test", ORVANE_PUBLISHABLE_KEY: KEY }, "Use a hosted Supabase project URL."],
    ["a URL without a key", { ORVANE_BACKEND_URL: URL }, "Use this project’s public publishable key, never a server secret."],
    ["the desktop's hosted domain when none is set", { ORVANE_HOSTED_DOMAIN: "", ORVANE_BACKEND_URL: URL, ORVANE_PUBLISHABLE_KEY: KEY }, "Use a hosted Supabase project URL."],
  ])("refuses %s", (_, env, text) => {
    expect(() => browserSettings({ ORVANE_HOSTED_DOMAIN: "backend.test", ...env }, "supabase.example")).toThrow(
      `browser build refused: ORVANE_BACKEND_URL and ORVANE_PUBLISHABLE_KEY: ${text}`,
    );
  });

  it("keeps the checked origin and key, or an unconfigured empty pair", () => {
    expect(browserSettings({ ORVANE_HOSTED_DOMAIN: "backend.test", ORVANE_BACKEND_URL: `${URL}/`, ORVANE_PUBLISHABLE_KEY: KEY }, "x.example")).toEqual({
      hostedDomain: "backend.test",
      backend: { url: URL, key: KEY },
    });
    expect(browserSettings({}, "supabase.example")).toEqual({ hostedDomain: "supabase.example", backend: { url: "", key: "" } });
  });
});

describe("browser header set", () => {
  const policy = "default-src 'self'\nimg-src 'self' @ORVANE_BACKEND_SOURCE@\nconnect-src ipc: http://ipc.localhost @ORVANE_BACKEND_SOURCE@\n";

  it("admits the backend origin, drops the native bridge and forbids framing", () => {
    expect(browserContentSecurityPolicy(URL, () => policy)).toBe(
      `default-src 'self'; img-src 'self' ${URL}; connect-src ${URL}; frame-ancestors 'none'`,
    );
  });

  it("lets the pages connect nowhere without a backend", () => {
    expect(browserContentSecurityPolicy("", () => policy)).toBe("default-src 'self'; img-src 'self'; connect-src 'none'; frame-ancestors 'none'");
  });

  it("names the headers for every path", () => {
    expect(headersFileText({ "Referrer-Policy": "no-referrer", "X-Content-Type-Options": "nosniff" })).toBe(
      "/*\n  Referrer-Policy: no-referrer\n  X-Content-Type-Options: nosniff\n",
    );
  });
});
