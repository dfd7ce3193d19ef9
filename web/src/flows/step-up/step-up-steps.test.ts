// Every way out of "Verify it's you", from each of its states: once the code was verified, each
// answers the refusal that opened it; before, each only closes.
import { describe, expect, it } from "vitest";
import type { Factor } from "../../security/factor-operations";
import { readSecurityStatus } from "../../security/trust-record";
import { trustedStatus } from "../../testing/security-status";
import { OPENED, stepUpNext, type StepUpState } from "./step-up-steps";

const FACTOR = "0b7c3f2e-4d1a-4e5b-9c8d-1a2b3c4d5e6f";
const PHONE: Factor = { id: FACTOR, friendly_name: "Phone", status: "verified" };
const status = readSecurityStatus(trustedStatus([FACTOR], false), Date.now());

const usable = stepUpNext(OPENED, { event: "loaded", factors: [PHONE], status }).state;
const noneUsable = stepUpNext(OPENED, { event: "loaded", factors: [], status }).state;
const failure = stepUpNext(OPENED, { event: "load_failed", reason: new Error("network down") }).state;
const complete = stepUpNext(usable, { event: "code_verified" }).state;

describe("leaving Verify it's you", () => {
  it.each<[string, StepUpState, "close" | "verified"]>([
    ["loading", OPENED, "close"],
    ["after a failed load", failure, "close"],
    ["with a usable factor", usable, "close"],
    ["with none usable", noneUsable, "close"],
    ["once the code was verified", complete, "verified"],
  ])("%s sends %s", (_when, state, road) => {
    expect(stepUpNext(state, { event: "left" })).toEqual({ state, send: [{ request: road }] });
  });
});
