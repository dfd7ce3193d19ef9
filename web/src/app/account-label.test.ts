import { describe, expect, it } from "vitest";
import type { AccountSummary } from "../client/account";
import type { AppInfo } from "../client/types";
import { accountLabel } from "./account-label";

const info = (fields: Partial<AppInfo>) => ({ configured: true, developer_build: false, endpoint_environment: "production", ...fields }) as AppInfo;
const account = (environment: "test" | "live"): AccountSummary => ({ user_id: "u1", environment, restricted: false, closure_requested_at: null });

describe("account label, first match", () => {
  it.each<[string, AppInfo | null, AccountSummary | null, string]>([
    ["a developer build on production endpoints, even signed in live", info({ developer_build: true }), account("live"), "Production endpoints · real money"],
    ["a developer build on development endpoints falls through", info({ developer_build: true, endpoint_environment: "development" }), account("live"), "Live account"],
    ["a live account", info({}), account("live"), "Live account"],
    ["a test account", info({}), account("test"), "Test account"],
    ["configured, signed out", info({}), null, "Sign in to your account"],
    ["not configured", info({ configured: false }), null, "Preview workspace"],
    ["no app info yet", null, null, "Preview workspace"],
  ])("%s", (_name, appInfo, me, label) => {
    expect(accountLabel(appInfo, me)).toBe(label);
  });
});

describe("account label while the saved sign-in is restored", () => {
  it("says so until an account is read, after any developer-build label", () => {
    expect(accountLabel(info({}), null, true)).toBe("Restoring your sign-in");
    expect(accountLabel(info({}), account("test"), true)).toBe("Test account");
    expect(accountLabel(info({ developer_build: true }), null, true)).toBe("Production endpoints · real money");
  });
});
