import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { render } from "../../testing/render";
import { usePolicyReview } from "./usePolicyReview";

const bridge = window.__mockBridge!;
const digest = "f".repeat(64);
const pending = (version: string) => ({
  enforced: true,
  accepted: false,
  accepted_at: null,
  current: {
    version,
    terms: { title: `Terms ${version}`, body: "t", sha256: digest },
    privacy: { title: "Privacy", body: "p", sha256: digest },
  },
});

let review: ReturnType<typeof usePolicyReview>;
const reportError = vi.fn();
const recorded = vi.fn();

function Probe() {
  review = usePolicyReview({ userId: "user-1", reportError, recorded });
  return null;
}

async function settle() {
  for (let i = 0; i < 4; i += 1) await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
}

afterEach(() => {
  bridge.release("api_call:policy_status");
  bridge.restore("api_call:policy_status");
  reportError.mockClear();
  recorded.mockClear();
});

describe("policy review loads", () => {
  it("drop the reply of an older load generation", async () => {
    bridge.hold("api_call:policy_status");
    const view = render(<Probe />);
    act(() => void review.load());
    expect(bridge.releaseOldest("api_call:policy_status", { ok: pending("old") })).toBe(true);
    await settle();
    expect(review.record).toBeNull();
    expect(bridge.releaseOldest("api_call:policy_status", { ok: pending("new") })).toBe(true);
    await settle();
    expect(review.record?.current?.version).toBe("new");
    view.unmount();
  });

  it("drop a reply that arrives after the dialog closed", async () => {
    bridge.hold("api_call:policy_status");
    const view = render(<Probe />);
    view.unmount();
    bridge.release("api_call:policy_status", { error: "invalid_session" });
    await settle();
    expect(reportError).not.toHaveBeenCalled();
  });
});
