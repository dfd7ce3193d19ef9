import { beforeEach, describe, expect, it, vi } from "vitest";
import * as commands from "./commands";
import { getAppInfo, getClientGeneration, getSignInEpoch } from "./state";
import { api } from "./api";

const bridge = window.__mockBridge!;
const lastCall = () => bridge.calls().at(-1)!;
const preferences = {
  enabled: true,
  mode: "card",
  display_interval_minutes: 3,
  sound: false,
  quiet: true,
  quiet_start: 21,
  quiet_end: 7,
} as const;

describe("command wrappers", () => {
  it.each<[string, () => Promise<unknown>, string, Record<string, unknown>]>([
    ["start", () => commands.start(), "app_info", {}],
    ["appInfo", () => commands.appInfo(), "app_info", {}],
    ["api", () => api("history_page", { cursor: null }), "api_call", { action: "history_page", payload: { cursor: null } }],
    ["api without payload", () => api("me"), "api_call", { action: "me", payload: {} }],
    ["googleSignIn", () => commands.googleSignIn(), "google_sign_in", {}],
    ["googleCancel", () => commands.googleCancel(), "google_cancel", {}],
    ["signOut", () => commands.signOut(), "sign_out", {}],
    ["retrySignOut", () => commands.retrySignOut(), "retry_sign_out", {}],
    ["setPreferences", () => commands.setPreferences(preferences), "preferences_set", { preferences }],
    ["openPaymentLink", () => commands.openPaymentLink("https://checkout.example/c/1"), "open_browser", { url: "https://checkout.example/c/1", confirmed: true }],
    ["takeOfferRequest", () => commands.takeOfferRequest(), "take_offer_request", {}],
    ["setDeveloperEnvironment", () => commands.setDeveloperEnvironment("development").catch(() => null), "developer_environment_set", { environment: "development" }],
    ["mfaList", () => commands.mfaList(), "mfa_list", {}],
    ["mfaEnroll", () => commands.mfaEnroll("Laptop"), "mfa_enroll", { friendlyName: "Laptop" }],
    ["mfaChallenge", () => commands.mfaChallenge("f1"), "mfa_challenge", { factorId: "f1" }],
    ["mfaVerify", () => commands.mfaVerify("f1", "c1", "123456"), "mfa_verify", { factorId: "f1", challengeId: "c1", code: "123456" }],
    ["mfaUnenroll", () => commands.mfaUnenroll("f1"), "mfa_unenroll", { factorId: "f1" }],
    ["mfaRetryPersistence", () => commands.mfaRetryPersistence(), "mfa_retry_persistence", {}],
    ["resetDevice", () => commands.resetDevice("dev-1"), "reset_device", { expectedDeviceId: "dev-1" }],
    ["saveAccountExport", () => commands.saveAccountExport("{}"), "save_account_export", { content: "{}" }],
    ["softwareUpdateInfo", () => commands.softwareUpdateInfo(), "software_update_info", {}],
    ["softwareUpdateCheck", () => commands.softwareUpdateCheck(), "software_update_check", {}],
    ["sessionSet", () => commands.sessionSet({ access_token: "a", refresh_token: "r", expires_at: 99 }), "session_set", { session: { access_token: "a", refresh_token: "r", expires_at: 99 } }],
  ])("%s sends its exact argument keys", async (_name, call, command, args) => {
    await call();
    expect(lastCall()).toEqual({ command, args, key: "mock-bridge-key-0123456789abcdef" });
  });

  it("start keeps the app info it read; the workspace's later reads leave it", async () => {
    const info = await commands.start();
    expect(getAppInfo()).toBe(info);
    bridge.reply("app_info", { ok: { ...info, configured: false } });
    expect(await commands.appInfo()).toMatchObject({ configured: false });
    expect(getAppInfo()).toBe(info);
    bridge.reply("app_info", { ok: info });
  });

  it("sessionSet expires an hour from now by default", async () => {
    vi.useFakeTimers({ now: 1_700_000_000_000 });
    await commands.sessionSet({ access_token: "a", refresh_token: "r" });
    vi.useRealTimers();
    expect(lastCall().args).toEqual({ session: { access_token: "a", refresh_token: "r", expires_at: 1_700_003_600 } });
  });

  it("softwareUpdateInstall passes a channel and delivers its progress", async () => {
    const progress: unknown[] = [];
    await commands.softwareUpdateInstall("0.1.7", (message) => progress.push(message));
    const { command, args } = lastCall();
    expect(command).toBe("software_update_install");
    expect(Object.keys(args)).toEqual(["version", "progress"]);
    expect(args.version).toBe("0.1.7");
    expect(args.progress).toEqual({ channel: expect.any(Number) });
    expect(progress).toEqual(bridge.progress);
    expect(progress.at(-1)).toEqual({ stage: "installing" });
  });

  it.each([
    ["confirmed", true],
    ["nothing_to_revoke", true],
    ["pending", false],
  ])("sign-out reply %s gives %s", async (reply, result) => {
    bridge.reply("sign_out", { ok: reply });
    bridge.reply("retry_sign_out", { ok: reply });
    expect(await commands.signOut()).toBe(result);
    expect(await commands.retrySignOut()).toBe(result);
  });

  it("signing in and out move the counters", async () => {
    const [epoch, generation] = [getSignInEpoch(), getClientGeneration()];
    await commands.googleSignIn();
    expect([getSignInEpoch(), getClientGeneration()]).toEqual([epoch + 1, generation]);
    await commands.signOut();
    expect([getSignInEpoch(), getClientGeneration()]).toEqual([epoch + 2, generation + 1]);
  });

  it.each([
    ["mfa_fresh_verification_required", "mfa_fresh_required"],
    ["mfa_fresh_required", "mfa_fresh_required"],
    ["invalid_session", "invalid_session"],
  ])("factor failure %s continues as %s", async (failure, text) => {
    bridge.reply("mfa_unenroll", { error: failure });
    await expect(commands.mfaUnenroll("f1")).rejects.toMatchObject({ message: text });
    bridge.reply("mfa_unenroll", { ok: null });
  });

  it("the engine listener registers, reads only the message and unregisters", async () => {
    const messages: string[] = [];
    const stop = await commands.listenEngine((message) => messages.push(message));
    const listenCall = lastCall();
    expect(listenCall.command).toBe("plugin:event|listen");
    expect(listenCall.args).toEqual({ event: "engine", target: { kind: "Any" }, handler: expect.any(Number) });
    bridge.emit("engine", { message: "Display recorded.", data: { id: 1 } });
    await stop();
    expect(lastCall()).toMatchObject({ command: "plugin:event|unlisten", args: { event: "engine", eventId: expect.any(Number) } });
    bridge.emit("engine", { message: "Ads paused.", data: null });
    expect(messages).toEqual(["Display recorded."]);
  });
});

describe("rejections", () => {
  beforeEach(() => bridge.reply("app_info", { ok: {} }));

  it.each<[string, unknown, string]>([
    ["a string", "Untrusted window.", "Untrusted window."],
    ["an object with a message", { message: "Request too large." }, "Request too large."],
    ["an object with an error", { error: "invalid_url" }, "invalid_url"],
    ["an object without text", { code: 7 }, '{"code":7}'],
    ["nothing", null, "The operation could not be completed."],
  ])("%s becomes one text", async (_name, error, text) => {
    bridge.reply("app_info", { error });
    const failure = await commands.appInfo().catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe(text);
  });

  it("a thrown Error from the handler keeps its message", async () => {
    const original = window.webkit!.messageHandlers!.orvane!.postMessage;
    window.webkit!.messageHandlers!.orvane!.postMessage = () => Promise.reject(new Error("Handler gone."));
    await expect(commands.appInfo()).rejects.toThrow("Handler gone.");
    window.webkit!.messageHandlers!.orvane!.postMessage = original;
  });
});
