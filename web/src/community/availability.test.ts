import { describe, expect, it } from "vitest";
import type { AppInfo } from "../client/types";
import { communityAvailable } from "./availability";

const info = (patch: Partial<AppInfo>) => ({ configured: true, supabase_key: "key", supabase_url: "https://project.hosted.example", ...patch }) as AppInfo;

describe("community availability", () => {
  it.each([
    ["a project of the hosted domain", {}, true],
    ["the hosted domain itself", { supabase_url: "https://hosted.example" }, false],
    ["two labels under it", { supabase_url: "https://a.project.hosted.example" }, false],
    ["plain http", { supabase_url: "http://project.hosted.example" }, false],
    ["another domain ending alike", { supabase_url: "https://project.nothosted.example" }, false],
    ["an unconfigured build", { configured: false }, false],
    ["no publishable key", { supabase_key: "" }, false],
    ["an address that does not parse", { supabase_url: "not a url" }, false],
  ])("%s: %s", (_, patch, available) => {
    expect(communityAvailable(info(patch), "hosted.example")).toBe(available);
  });
});
