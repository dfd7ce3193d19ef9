import { beforeEach, describe, expect, it } from "vitest";
import { captureInvitation, clearInvitation, INVITATION_KEY, INVITATION_LIFETIME_MS } from "./invitation";

const CODE = "3f2b8c1a-9d4e-4a7b-8c6d-2e1f0a9b8c7d";
const NOW = 1_900_000_000_000;
const stored = (value: unknown) => sessionStorage.setItem(INVITATION_KEY, JSON.stringify(value));

beforeEach(() => {
  clearInvitation();
  history.replaceState(null, "", "/");
});

describe("stored invitations", () => {
  it.each([
    ["one of this owner", { code: CODE, owner: "a", expires: NOW + 1000 }, CODE],
    ["one without owner", { code: CODE, owner: null, expires: NOW + 1000 }, CODE],
    ["one of another owner", { code: CODE, owner: "b", expires: NOW + 1000 }, null],
    ["an expired one", { code: CODE, owner: "a", expires: NOW - 1 }, null],
    ["one more than seven days ahead", { code: CODE, owner: "a", expires: NOW + INVITATION_LIFETIME_MS + 1 }, null],
    ["a fractional expiry", { code: CODE, owner: "a", expires: NOW + 0.5 }, null],
    ["a code that is not a UUID", { code: "friend", owner: "a", expires: NOW + 1000 }, null],
    ["an owner that is a number", { code: CODE, owner: 7, expires: NOW + 1000 }, null],
  ])("%s", (_, value, code) => {
    stored(value);
    expect(captureInvitation("a", NOW)).toBe(code);
    const kept = sessionStorage.getItem(INVITATION_KEY);
    expect(kept === null ? null : JSON.parse(kept)).toEqual(code === null ? null : { ...value, owner: "a" });
  });
});

describe("the address's ref", () => {
  it("a UUID replaces the stored one for seven days and leaves the address, the rest kept", () => {
    stored({ code: "4f2b8c1a-9d4e-4a7b-8c6d-2e1f0a9b8c7d", owner: "a", expires: NOW + 1000 });
    history.replaceState(null, "", `/account/?source=referral&ref=${CODE}#top`);
    expect(captureInvitation(null, NOW)).toBe(CODE);
    expect(location.pathname + location.search + location.hash).toBe("/account/?source=referral#top");
    expect(JSON.parse(sessionStorage.getItem(INVITATION_KEY)!)).toEqual({ code: CODE, owner: null, expires: NOW + INVITATION_LIFETIME_MS });
    expect(captureInvitation("a", NOW + 1)).toBe(CODE);
    expect(captureInvitation("b", NOW + 2)).toBe(null);
  });

  it("anything else stays in the address and changes nothing", () => {
    history.replaceState(null, "", "/?ref=friend");
    expect(captureInvitation("a", NOW)).toBe(null);
    expect(location.search).toBe("?ref=friend");
  });
});

describe("sign-out and sign-in", () => {
  it("keeps an account's invitation while nobody is signed in, for that account only, until another signs in", () => {
    history.replaceState(null, "", `/?ref=${CODE}`);
    expect(captureInvitation(null, NOW)).toBe(CODE);
    expect(captureInvitation("a", NOW + 1)).toBe(CODE);

    expect(captureInvitation(null, NOW + 2)).toBe(null);
    expect(JSON.parse(sessionStorage.getItem(INVITATION_KEY)!)).toEqual({ code: CODE, owner: "a", expires: NOW + INVITATION_LIFETIME_MS });
    expect(captureInvitation("a", NOW + 3)).toBe(CODE);

    captureInvitation(null, NOW + 4);
    expect(captureInvitation("b", NOW + 5)).toBe(null);
    expect(sessionStorage.getItem(INVITATION_KEY)).toBeNull();
    expect(captureInvitation("a", NOW + 6)).toBe(null);
  });
});
