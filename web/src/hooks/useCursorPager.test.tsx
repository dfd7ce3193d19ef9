import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { render, type Rendered } from "../testing/render";
import { useCursorPager, type CursorPager, type CursorPagerInputs } from "./useCursorPager";

const bridge = window.__mockBridge!;
const TARGET = "api_call:archived_campaigns_page";

let pager: CursorPager<{ id: string }>;
let view: Rendered | null = null;

function Probe(inputs: CursorPagerInputs<{ id: string }>) {
  pager = useCursorPager<{ id: string }>(inputs);
  return null;
}

async function settle() {
  for (let i = 0; i < 5; i += 1) await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
}

const page = (ids: string[], next_cursor: string | null) => ({ ok: { items: ids.map((id) => ({ id })), next_cursor } });
const sent = () =>
  bridge
    .calls()
    .filter((call) => call.command === "api_call" && call.args.action === "archived_campaigns_page")
    .map((call) => call.args.payload);
const ids = () => pager.items.map((item) => item.id);

const readId = (item: Record<string, unknown>) => (typeof item.id === "string" ? { id: item.id } : null);

function inputs(overrides: Partial<CursorPagerInputs<{ id: string }>> = {}): CursorPagerInputs<{ id: string }> {
  return { action: "archived_campaigns_page", read: readId, owner: "user-1", refreshKey: 0, reportError: () => undefined, ...overrides };
}

async function mount(overrides: Partial<CursorPagerInputs<{ id: string }>> = {}) {
  view = render(<Probe {...inputs(overrides)} />);
  await settle();
}

afterEach(() => {
  view?.unmount();
  view = null;
  bridge.release(TARGET);
  bridge.restore(TARGET);
});

describe("useCursorPager", () => {
  it("loads the first page, then appends older pages keeping the first item of each id", async () => {
    const before = sent().length;
    bridge.reply(TARGET, page(["a", "b"], "c1"));
    await mount();
    expect(ids()).toEqual(["a", "b"]);
    expect(pager.cursor).toBe("c1");

    bridge.reply(TARGET, page(["b", "c"], null));
    act(() => pager.more());
    await settle();
    expect(ids()).toEqual(["a", "b", "c"]);
    expect(pager.cursor).toBeNull();
    expect(sent().slice(before)).toEqual([
      { limit: 25, cursor: null },
      { limit: 25, cursor: "c1" },
    ]);

    // At the end, `more` sends nothing.
    act(() => pager.more());
    await settle();
    expect(sent().length - before).toBe(2);
  });

  it("passes every item through the list's reader, leaving out those it cannot read", async () => {
    bridge.reply(TARGET, { ok: { items: [{ id: "a" }, { id: 7 }, { id: "b" }], next_cursor: null } });
    await mount();
    expect(ids()).toEqual(["a", "b"]);
  });

  it("stays empty and sends nothing without an owner, and empties when the owner goes", async () => {
    const before = sent().length;
    await mount({ owner: null });
    expect(sent().length).toBe(before);

    bridge.reply(TARGET, page(["a"], "c1"));
    view!.rerender(<Probe {...inputs()} />);
    await settle();
    expect(ids()).toEqual(["a"]);

    view!.rerender(<Probe {...inputs({ owner: null })} />);
    await settle();
    expect(ids()).toEqual([]);
    expect(pager.cursor).toBeNull();
  });

  it("drops the reply of an older generation when the refresh key changes", async () => {
    bridge.hold(TARGET);
    await mount();
    view!.rerender(<Probe {...inputs({ refreshKey: 1 })} />);
    await settle();
    expect(bridge.releaseOldest(TARGET, page(["old"], "old-cursor"))).toBe(true);
    await settle();
    expect(ids()).toEqual([]);
    expect(pager.loading).toBe(true);

    bridge.release(TARGET, page(["new"], null));
    await settle();
    expect(ids()).toEqual(["new"]);
    expect(pager.cursor).toBeNull();
    expect(pager.loading).toBe(false);
  });

  it("skips a load while another is in flight", async () => {
    bridge.hold(TARGET);
    const before = sent().length;
    await mount();
    act(() => pager.retry());
    await settle();
    expect(sent().length - before).toBe(1);
  });

  it("keeps the items on a failure and retries the same kind of load", async () => {
    bridge.reply(TARGET, page(["a"], "c1"));
    await mount();
    bridge.reply(TARGET, { error: "Could not load." });
    act(() => pager.more());
    await settle();
    expect(pager.error).toBe("Could not load.");
    expect(ids()).toEqual(["a"]);

    const before = sent().length;
    bridge.reply(TARGET, page(["b"], null));
    act(() => pager.retry());
    await settle();
    expect(sent().slice(before)).toEqual([{ limit: 25, cursor: "c1" }]);
    expect(ids()).toEqual(["a", "b"]);
    expect(pager.error).toBe("");
  });

  it.each<[string, unknown, string]>([
    ["a session error goes to the handler", { error: "invalid_session" }, ""],
    ["a reply without items is an error", { ok: { next_cursor: null } }, "The list could not be read. Retry in a moment."],
    ["a cursor that is not text is an error", { ok: { items: [], next_cursor: 5 } }, "The list could not be read. Retry in a moment."],
  ])("%s", async (_name, reply, shown) => {
    const reportError = vi.fn();
    bridge.reply(TARGET, reply as never);
    await mount({ reportError });
    expect(pager.error).toBe(shown);
    expect(reportError).toHaveBeenCalledTimes(shown === "" ? 1 : 0);
  });
});
