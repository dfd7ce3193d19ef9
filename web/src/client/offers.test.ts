import { describe, expect, it } from "vitest";
import { readContactPage, readOffer, readSavedOfferPage } from "./offers";

const saved = { campaign_id: "c-1", placement_id: "p-1", headline: "Coffee" };
const contact = {
  id: "k-1",
  headline: "Coffee",
  role: "recipient",
  created_at: "2026-12-01T10:00:00Z",
  request_kind: "pricing",
  reply_kind: null,
  state: "open",
  available: true,
};

describe("pages", () => {
  it.each<[string, unknown, boolean]>([
    ["items and a next offset", { items: [saved], next_offset: 10 }, true],
    ["the last page", { items: [saved], next_offset: null }, true],
    ["no next offset at all", { items: [] }, true],
    ["a next offset of 0, which would load the first page forever", { items: [saved], next_offset: 0 }, false],
    ["a fractional next offset", { items: [saved], next_offset: 1.5 }, false],
    ["items that are not a list", { items: {}, next_offset: null }, false],
    ["an item without its placement", { items: [{ campaign_id: "c-1" }], next_offset: null }, false],
    ["a list instead of a page", [saved], false],
  ])("saved offers: %s", (_, reply, readable) => {
    if (readable) expect(readSavedOfferPage(reply).items).toEqual((reply as { items: unknown[] }).items);
    else expect(() => readSavedOfferPage(reply)).toThrow("The saved offers could not be read. Retry in a moment.");
  });

  it.each<[string, unknown, boolean]>([
    ["a recipient's conversation", contact, true],
    ["an advertiser's", { ...contact, role: "advertiser" }, true],
    ["an unknown role", { ...contact, role: "sender" }, false],
    ["no id", { ...contact, id: 7 }, false],
  ])("contacts: %s", (_, item, readable) => {
    const reply = { items: [item], next_offset: null };
    if (readable) expect(readContactPage(reply).items).toEqual([item]);
    else expect(() => readContactPage(reply)).toThrow("The contact inbox could not be read. Retry in a moment.");
  });
});

describe("offers", () => {
  const offer = { campaign_id: "c-1", offer_version: 2, valid_until: "2026-12-16T09:01:00Z", headline: "Coffee" };

  it("fills what is left out with its empty value", () => {
    expect(readOffer(offer)).toEqual({
      ...offer,
      description: "",
      image_url: null,
      partnership: false,
      website: null,
      perk: null,
      saved: false,
    });
  });

  it.each<[string, unknown]>([
    ["no campaign", { ...offer, campaign_id: undefined }],
    ["no version", { ...offer, offer_version: null }],
    ["not a record", "offer"],
  ])("refuses an offer with %s", (_, reply) => {
    expect(() => readOffer(reply)).toThrow("The offer could not be read. Retry in a moment.");
  });
});
