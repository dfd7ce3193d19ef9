import { describe, expect, it } from "vitest";
import { pageSettings } from "./page-settings.ts";

const FILES: Record<string, string> = {
  "CMakeLists.txt": 'cmake_minimum_required(VERSION 3.25)\nproject(orvane VERSION 2.3.4 LANGUAGES C CXX)\n',
  "desktop/shell/CMakeLists.txt":
    'set(ORVANE_HOSTED_DOMAIN "hosted.example" CACHE STRING "…")\nset(ORVANE_WEB_DOMAIN "web.example" CACHE STRING "…")\n',
  "/build/page-settings.json": '{"version": "5.6.7", "webDomain": "configured.example", "hostedDomain": "hosted.configured.example"}',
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
    ["the pages built on their own read the CMake files", {}, { version: "2.3.4", webDomain: "web.example", hostedDomain: "hosted.example" }],
    ["a CMake build hands over its values", { ORVANE_PAGE_SETTINGS: "/build/page-settings.json" }, { version: "5.6.7", webDomain: "configured.example", hostedDomain: "hosted.configured.example" }],
  ])("%s", (_name, env, settings) => {
    expect(pageSettings(env, read)).toEqual(settings);
  });

  it("a settings file without a value fails the build", () => {
    expect(() => pageSettings({ ORVANE_PAGE_SETTINGS: "/build/half.json" }, read)).toThrow("no web domain");
  });
});
