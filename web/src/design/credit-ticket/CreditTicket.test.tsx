import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { click, render } from "../../testing/render";
import { CreditTicket } from "./CreditTicket";

// The foil chunk as the ticket loads it; `loads` counts how often it was fetched.
const foil = vi.hoisted(() => {
  const state = { loads: 0, dispose: vi.fn(), mount: vi.fn() };
  state.mount.mockImplementation(() => state.dispose);
  return state;
});

vi.mock("./credit-ticket-foil", () => {
  foil.loads += 1;
  return { mountTicketFoil: foil.mount };
});

class FakeIntersectionObserver {
  static instances: FakeIntersectionObserver[] = [];
  constructor(readonly callback: IntersectionObserverCallback) {
    FakeIntersectionObserver.instances.push(this);
  }
  observe() {}
  disconnect() {}
  show(visible: boolean) {
    act(() => this.callback([{ isIntersecting: visible } as IntersectionObserverEntry], this as unknown as IntersectionObserver));
  }
}

function fakeMedia(reduced: boolean) {
  vi.stubGlobal("matchMedia", (query: string) => ({
    matches: query.includes("reduced-motion") ? reduced : true,
    media: query,
    addEventListener() {},
    removeEventListener() {},
  }));
}

const settle = () => act(async () => {
  for (let i = 0; i < 5; i += 1) await Promise.resolve();
});

beforeEach(() => {
  FakeIntersectionObserver.instances = [];
  vi.stubGlobal("IntersectionObserver", FakeIntersectionObserver);
  foil.mount.mockClear();
  foil.dispose.mockClear();
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("CreditTicket", () => {
  it.each([
    ["€1,000.50", true],
    ["€5", false],
  ])("amount %s uses the long-amount class: %s", (amount, long) => {
    fakeMedia(false);
    const { container, unmount } = render(<CreditTicket amount={amount} />);
    expect(container.querySelector(".credit-ticket-amount")!.classList.contains("credit-ticket-amount--long")).toBe(long);
    unmount();
  });

  it("with reduced motion the foil chunk is never loaded", async () => {
    fakeMedia(true);
    const loadsBefore = foil.loads;
    const { unmount } = render(<CreditTicket amount="€5" />);
    FakeIntersectionObserver.instances[0].show(true);
    await settle();
    expect(foil.loads).toBe(loadsBefore);
    expect(foil.mount).not.toHaveBeenCalled();
    unmount();
  });

  it("mounts the foil in view, disposes it out of view and on unmount", async () => {
    fakeMedia(false);
    const { container, unmount } = render(<CreditTicket amount="€5" />);
    const observer = FakeIntersectionObserver.instances[0];
    observer.show(true);
    await settle();
    expect(foil.mount).toHaveBeenCalledWith(container.querySelector(".credit-ticket-foil"));
    observer.show(false);
    expect(foil.dispose).toHaveBeenCalledTimes(1);
    observer.show(true);
    await settle();
    unmount();
    expect(foil.dispose).toHaveBeenCalledTimes(2);
  });

  it("a foil that finishes loading after unmounting is never mounted", async () => {
    fakeMedia(false);
    const { unmount } = render(<CreditTicket amount="€5" />);
    FakeIntersectionObserver.instances[0].show(true);
    // The chunk's import settles asynchronously: the ticket goes away while it loads.
    unmount();
    await settle();
    expect(foil.mount).not.toHaveBeenCalled();
  });

  it("stays usable without the foil: texts, the built web domain and the dismiss button work", () => {
    const onDismiss = vi.fn();
    const { container, unmount } = render(<CreditTicket amount="€5" description="One campaign." onDismiss={onDismiss} />);
    expect(container.querySelector(".credit-ticket-description")!.textContent).toBe("One campaign.");
    expect(container.querySelector(".credit-ticket-bottom")!.textContent).toBe("PAGES.EXAMPLE.TEST / ADVERTISER PASS");
    click(container.querySelector('button[aria-label="Dismiss this promotion"]'));
    expect(onDismiss).toHaveBeenCalled();
    unmount();
  });
});
