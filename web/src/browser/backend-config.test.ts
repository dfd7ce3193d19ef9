import { describe, expect, it } from "vitest";
import { checkBackendConfig, HOSTED_URL_REQUIRED, PUBLIC_KEY_REQUIRED } from "./backend-config";

const domain = "backend.example.test";
const base64url = (value: unknown) => btoa(JSON.stringify(value)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
const token = (claims: Record<string, unknown>) => `${base64url({ alg: "HS256", typ: "JWT" })}.${base64url(claims)}.c2ln`;
const anon = token({ role: "anon", ref: "abcd1234" });
const check = (url: string, key: string) => checkBackendConfig(url, key, domain);

describe("backend configuration check", () => {
  it.each<[string, string, string, string]>([
    ["a publishable key", "https://abcd1234.backend.example.test", "sb_publishable_xyz", "https://abcd1234.backend.example.test"],
    ["a trailing slash", "https://abcd1234.backend.example.test/", "sb_publishable_xyz", "https://abcd1234.backend.example.test"],
    ["an anon token of this project", "https://abcd1234.backend.example.test", anon, "https://abcd1234.backend.example.test"],
    ["a hyphenated label", "https://ab-cd.backend.example.test", "sb_publishable_xyz", "https://ab-cd.backend.example.test"],
  ])("accepts %s", (_name, url, key, origin) => {
    expect(check(url, key)).toEqual({ url: origin, key });
  });

  it("gives an empty pair when neither is set", () => {
    expect(check("", "")).toEqual({ url: "", key: "" });
  });

  it.each<[string, string]>([
    ["a port", "https://abcd1234.backend.example.test:8443"],
    ["the default port written out", "https://abcd1234.backend.example.test:443"],
    ["a path", "https://abcd1234.backend.example.test/rest"],
    ["a query", "https://abcd1234.backend.example.test/?x=1"],
    ["an empty query", "https://abcd1234.backend.example.test?"],
    ["a fragment", "https://abcd1234.backend.example.test/#top"],
    ["a user name", "https://user@abcd1234.backend.example.test"],
    ["a password", "https://user:secret@abcd1234.backend.example.test"],
    ["two labels under the hosted domain", "https://a.abcd1234.backend.example.test"],
    ["another domain", "https://abcd1234.other.example.test"],
    ["the hosted domain as suffix of another", "https://abcd1234.evilbackend.example.test"],
    ["the hosted domain itself", "https://backend.example.test"],
    ["plain http", "http://abcd1234.backend.example.test"],
    ["upper-case letters", "https://ABCD1234.backend.example.test"],
    ["an unparsable text", "not a url"],
    ["an empty URL with a key", ""],
  ])("refuses a URL with %s", (_name, url) => {
    expect(() => check(url, "sb_publishable_xyz")).toThrow(HOSTED_URL_REQUIRED);
  });

  it.each<[string, string]>([
    ["a service-role token", token({ role: "service_role", ref: "abcd1234" })],
    ["an anon token for another project ref", token({ role: "anon", ref: "other999" })],
    ["an anon token without a ref", token({ role: "anon" })],
    ["a secret key", "sb_secret_xyz"],
    ["an unreadable token", "a.%%%.c"],
    ["an empty key", ""],
  ])("refuses %s", (_name, key) => {
    expect(() => check("https://abcd1234.backend.example.test", key)).toThrow(PUBLIC_KEY_REQUIRED);
  });
});
