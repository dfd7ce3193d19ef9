import { describe, expect, it } from "vitest";
import { isSessionTime, readSessionList, SESSIONS_UNREADABLE } from "./sessions";

const id = (index: number) => `abcdef00-0000-4000-a000-${String(index).padStart(12, "0")}`;
const item = (index: number, fields: Record<string, unknown> = {}) => ({
  id: id(index),
  current: index === 0,
  label: `Session ${index}`,
  created_at: null,
  updated_at: null,
  expires_at: null,
  ...fields,
});
const list = (count: number, fields: Record<string, unknown> = {}) => ({
  current_session_id: id(0),
  items: Array.from({ length: count }, (_, index) => item(index)),
  total: count,
  more: false,
  ...fields,
});

describe("readSessionList", () => {
  it.each([
    ["no items", list(0)],
    ["51 items", list(51, { total: 51, more: true })],
    ["the current session second", { ...list(2), items: [item(1), item(0)] }],
    ["two current sessions", { ...list(2), items: [item(0), item(1, { current: true })] }],
    ["a current id of another session", list(2, { current_session_id: id(1) })],
    ["an upper-case id", { ...list(1, { current_session_id: id(0).toUpperCase() }), items: [item(0, { id: id(0).toUpperCase() })] }],
    ["a repeated id", { ...list(2), items: [item(0), item(0, { current: false })] }],
    ["more with 49 items", list(49, { total: 73, more: true })],
    ["more with a total of 50", list(50, { more: true })],
    ["a total above the items without more", list(3, { total: 4 })],
    ["a total below the items", list(3, { total: 2 })],
    ["a label with a control character", { ...list(1), items: [item(0, { label: "a\u0007b" })] }],
    ["an empty label", { ...list(1), items: [item(0, { label: "" })] }],
    ["a label of 81 characters", { ...list(1), items: [item(0, { label: "x".repeat(81) })] }],
    ["a label of 81 emoji", { ...list(1), items: [item(0, { label: "😀".repeat(81) })] }],
    ["an impossible date", { ...list(1), items: [item(0, { created_at: "2026-02-30T10:00:00Z" })] }],
  ])("refuses %s", (_, reply) => {
    expect(() => readSessionList(reply)).toThrow(SESSIONS_UNREADABLE);
  });

  it.each([
    ["one emoji", "😀"],
    ["41 emoji (82 UTF-16 units)", "😀".repeat(41)],
    ["80 emoji", "😀".repeat(80)],
    ["80 letters", "x".repeat(80)],
  ])("accepts a label of %s, counted in characters", (_, label) => {
    expect(readSessionList({ ...list(1), items: [item(0, { label })] }).items[0].label).toBe(label);
  });

  it("accepts a full page of a longer list", () => {
    expect(readSessionList(list(50, { total: 73, more: true }))).toMatchObject({ total: 73, more: true });
  });
});

describe("isSessionTime", () => {
  it.each([
    ["2026-12-01T10:00:00Z", true],
    ["2026-12-01T10:00:00.123456+05:30", true],
    ["2024-02-29T23:59:59-23:59", true],
    [null, true],
    ["2025-02-29T10:00:00Z", false],
    ["2026-12-01T24:00:00Z", false],
    ["2026-12-01T10:00:60Z", false],
    ["2026-12-01T10:00:00+24:00", false],
    ["2026-12-01T10:00:00+01:60", false],
    ["2026-12-01T10:00Z", false],
    ["2026-12-01T10:00:00", false],
    ["2026-12-01 10:00:00Z", false],
    [`2026-12-01T10:00:00.${"1".repeat(20)}Z`, false],
  ])("%j is %s", (value, valid) => {
    expect(isSessionTime(value)).toBe(valid);
  });
});
