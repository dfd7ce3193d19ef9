// The workspace page's accounts and the mock bridge's controls, as the chromium tests use them.
import type { Page } from "playwright-core";
import type { MockReply } from "../src/testing/mock-bridge";

export const ACCOUNT = { user_id: "user-1", environment: "test", restricted: false, closure_requested_at: null };

export const SIGNED_IN: Record<string, MockReply> = {
  "api_call:me": { ok: ACCOUNT },
  "api_call:promo_status": { ok: { can_claim: false, promotion: null, claim: null } },
};

export const SIGNED_OUT: Record<string, MockReply> = { ...SIGNED_IN, "api_call:me": { error: "invalid_session" } };

export const bridge = {
  reply: (page: Page, target: string, reply: MockReply) =>
    page.evaluate(([target, reply]) => window.__mockBridge!.reply(target, reply), [target, reply] as const),
  restore: (page: Page, target: string) => page.evaluate((target) => window.__mockBridge!.restore(target), target),
  hold: (page: Page, target: string) => page.evaluate((target) => window.__mockBridge!.hold(target), target),
  release: (page: Page, target: string, reply?: MockReply) =>
    page.evaluate(([target, reply]) => window.__mockBridge!.release(target, reply), [target, reply] as const),
  emit: (page: Page, message: string) =>
    page.evaluate((message) => window.__mockBridge!.emit("engine", { message, data: null }), message),
  /** How many calls of a command, or of one action with "api_call:" + action, were made. */
  count: (page: Page, target: string) =>
    page.evaluate(
      (target) =>
        window.__mockBridge!.calls().filter((call) => (call.command === "api_call" ? `api_call:${String(call.args.action)}` : call.command) === target)
          .length,
      target,
    ),
};

/** What each call of a command sent, or of one action ("api_call:" + action) its payload, in order. */
export const sent = (page: Page, target: string) =>
  page.evaluate(
    (target) =>
      window
        .__mockBridge!.calls()
        .filter((call) => (call.command === "api_call" ? `api_call:${String(call.args.action)}` : call.command) === target)
        .map((call) => (call.command === "api_call" ? call.args.payload : call.args) as Record<string, unknown>),
    target,
  );

export const region = (page: Page, name: string) => page.getByRole("region", { name });
export const button = (page: Page, name: string) => page.getByRole("button", { name, exact: true });

/** Resolves once start-up has finished. */
export const opened = (page: Page) =>
  page.getByRole("status").filter({ hasText: "Opening your workspace…" }).waitFor({ state: "detached" });
