import { describe, expect, it } from "vitest";
import { archiveHold, canEdit, remainingMicros, startBlocked, statusBadge, statusNotes } from "./campaign-figures";

const CPM = 2_000_000; // one display costs 2,000 micros
const approved = { review_status: "approved", funded_micros: 10_000_000 };

describe("statusBadge", () => {
  it.each<[string, Record<string, unknown>, boolean, string]>([
    ["running with one display's price left", { ...approved, state: "running", spent_micros: 9_998_000 }, false, "Running"],
    ["running just below one display's price", { ...approved, state: "running", spent_micros: 9_998_001 }, false, "Free rotation"],
    ["running with the rest reserved", { ...approved, state: "running", reserved_micros: 9_999_000 }, false, "Free rotation"],
    ["paused with budget", { ...approved, state: "paused" }, false, "Paused"],
    ["paused, all refunded", { ...approved, state: "paused", refunded_micros: 10_000_000 }, false, "Needs budget"],
    ["paused, never funded", { state: "paused" }, false, "Needs budget"],
    ["stopped", { ...approved, state: "stopped" }, false, "Stopped"],
    ["in the archived view", { ...approved, state: "running" }, true, "Archived"],
  ])("%s: %s", (_name, campaign, archived, badge) => {
    expect(statusBadge(campaign, archived, CPM)).toBe(badge);
  });

  it("counts chargebacks against the remaining budget", () => {
    expect(remainingMicros({ funded_micros: 5, spent_micros: 1, reserved_micros: 1, refunded_micros: 1, chargeback_micros: 1 })).toBe(1);
  });
});

describe("statusNotes", () => {
  it.each<[Record<string, unknown>, string[]]>([
    [{ funding_source: "promo", review_status: "approved" }, ["Promo campaign"]],
    [{ continued_from_campaign_id: "c-1", review_status: "pending" }, ["Paid continuation", "Awaiting review"]],
    [{ review_status: "rejected", review_message: "Shorten the headline." }, ["Changes requested", "Shorten the headline."]],
  ])("%j", (campaign, notes) => {
    expect(statusNotes(campaign)).toEqual(notes);
  });
});

describe("what a row allows", () => {
  it("a reserved micro holds back archiving, a running campaign holds back archiving and editing", () => {
    expect(archiveHold({ ...approved, state: "paused", reserved_micros: 1 })).toBe("Wait for reserved displays to finish");
    expect(archiveHold({ ...approved, state: "running" })).toBe("Pause before archiving");
    expect(archiveHold({ ...approved, state: "paused" })).toBeNull();
    expect(canEdit({ state: "running" })).toBe(false);
    expect(canEdit({ state: "paused" })).toBe(true);
  });

  it.each<[string, Record<string, unknown>, boolean, boolean]>([
    ["paused, approved, funded", { ...approved, state: "paused" }, false, false],
    ["awaiting review", { funded_micros: 1, state: "paused" }, false, true],
    ["without budget", { review_status: "approved", state: "paused" }, false, true],
    ["while deletion is requested", { ...approved, state: "paused" }, true, true],
    ["running, to pause it", { ...approved, state: "running" }, true, false],
    ["stopped", { ...approved, state: "stopped" }, false, true],
  ])("start or pause %s: blocked %s", (_name, campaign, closure, blocked) => {
    expect(startBlocked(campaign, closure)).toBe(blocked);
  });
});
