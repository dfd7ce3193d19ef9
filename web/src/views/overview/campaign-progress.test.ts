import { describe, expect, it } from "vitest";
import { campaignProgress } from "./campaign-progress";

const approved = { state: "ready", review_status: "approved", funded_micros: 10_000_000 };

describe("campaign checklist", () => {
  it.each([
    ["no campaigns", [], [false, false, false, false]],
    ["an archived one", [{ ...approved, archived_at: "2026-01-01T00:00:00Z" }], [false, false, false, false]],
    ["a stopped one", [{ ...approved, state: "stopped" }], [false, false, false, false]],
    ["one in review", [{ state: "draft", review_status: "pending" }], [true, false, false, false]],
    ["approved and funded", [approved], [true, true, true, false]],
    ["approved, budget used up", [{ ...approved, spent_micros: 4_000_000, reserved_micros: 3_000_000, refunded_micros: 2_000_000, chargeback_micros: 1_000_000 }], [true, true, false, false]],
    ["approved, partner-funded with budget", [{ ...approved, funding_source: "partner", state: "running" }], [true, true, false, false]],
    ["funded and running", [{ ...approved, state: "running" }], [true, true, true, true]],
    ["running but unfunded beside a funded one", [{ ...approved, funded_micros: 0, state: "running" }, approved], [true, true, true, false]],
  ])("%s", (_, campaigns, [created, approvedFlag, funded, running]) => {
    expect(campaignProgress(campaigns)).toEqual({ created, approved: approvedFlag, funded, running });
  });
});
