import { describe, expect, it } from "vitest";
import { codePoints } from "../../client/records";
import { checkCreative, CreativeError, HEADLINE_MESSAGE, headlineCut, PUBLIC_WEBSITE_MESSAGE } from "./creative-check";

const BASE = { headline: "Fresh bread daily", destination_url: "https://bakery.example.com/" };
const PERK = {
  kind: "discount",
  title: "10% off",
  terms: "First order only.",
  expires_at: "2027-01-31T12:00:00.000Z",
  redemption_code: "BREAD-10",
};

function message(input: unknown): string {
  try {
    checkCreative(input);
    return "passes";
  } catch (error) {
    if (!(error instanceof CreativeError)) throw error;
    return error.message;
  }
}

const FAMILY = "👨‍👩‍👧‍👦"; // seven code points: four people joined by three zero-width joiners

describe("headline", () => {
  it("a pasted 50-character headline keeps its first 40 code points and passes", () => {
    const pasted = "🍞".repeat(10) + "b".repeat(40);
    const kept = headlineCut(pasted);
    expect([...kept]).toHaveLength(40);
    expect(kept.length).toBe(50); // ten of them are surrogate pairs
    expect(checkCreative({ ...BASE, headline: kept }).headline).toBe(kept);
  });

  it.each<[string, string, string]>([
    ["six families (42 code points) keep five whole ones", FAMILY.repeat(6), FAMILY.repeat(5)],
    ["a flag across the 40th code point is left out whole", "a".repeat(39) + "🇩🇪", "a".repeat(39)],
    ["letters with combining accents keep whole letters", "a" + "e\u0301".repeat(20), "a" + "e\u0301".repeat(19)],
    ["a 10,000-character paste keeps 40", "a".repeat(10_000), "a".repeat(40)],
    ["exactly 40 code points stay", "a".repeat(33) + FAMILY, "a".repeat(33) + FAMILY],
    ["a short headline stays", "Fresh bread", "Fresh bread"],
  ])("the cut to 40 code points: %s", (_name, typed, kept) => {
    expect(headlineCut(typed)).toBe(kept);
    expect(codePoints(headlineCut(typed))).toBeLessThanOrEqual(40);
  });

  it.each<[string, unknown, string]>([
    ["a line break", "Fresh\nbread", HEADLINE_MESSAGE],
    ["a carriage return", "Fresh\rbread", HEADLINE_MESSAGE],
    ["a right-to-left override", "Fresh \u202ebread", HEADLINE_MESSAGE],
    ["a directional isolate", "Fresh \u2067bread", HEADLINE_MESSAGE],
    ["a control character", "Fresh\u0007bread", HEADLINE_MESSAGE],
    ["41 code points", "a".repeat(41), HEADLINE_MESSAGE],
    ["only spaces", "   ", HEADLINE_MESSAGE],
    ["an empty text", "", "Invalid text."],
    ["81 UTF-16 units", " ".repeat(41) + "a".repeat(40), "Invalid text."],
    ["a number", 5, "Invalid text."],
  ])("%s is refused", (_name, headline, expected) => {
    expect(message({ ...BASE, headline })).toBe(expected);
  });

  it("is trimmed", () => {
    expect(checkCreative({ ...BASE, headline: "  Fresh bread  " }).headline).toBe("Fresh bread");
  });
});

describe("destination", () => {
  it.each<[string, string]>([
    ["https://shop.example.com/a?b=c#d", "https://shop.example.com/a?b=c#d"],
    ["https://SHOP.Example.COM./path", "https://shop.example.com/path"],
    ["https://shop.example.com:443/", "https://shop.example.com/"],
  ])("%s becomes %s", (input, expected) => {
    expect(checkCreative({ ...BASE, destination_url: input }).destination_url).toBe(expected);
  });

  it.each<[string, string, string]>([
    ["a host ending in home", "https://printer.home/", PUBLIC_WEBSITE_MESSAGE],
    ["a host ending in home with a trailing dot", "https://nas.my.home./", PUBLIC_WEBSITE_MESSAGE],
    ["dotted digits", "https://192.168.1.10/", PUBLIC_WEBSITE_MESSAGE],
    ["digits the parser reads as an address", "https://0x7f.1/", PUBLIC_WEBSITE_MESSAGE],
    ["port 8443", "https://shop.example.com:8443/", PUBLIC_WEBSITE_MESSAGE],
    ["plain http", "http://shop.example.com/", PUBLIC_WEBSITE_MESSAGE],
    ["a user name", "https://me@shop.example.com/", PUBLIC_WEBSITE_MESSAGE],
    ["a host without a dot", "https://intranet/", PUBLIC_WEBSITE_MESSAGE],
    ["an IPv6 host", "https://[::1]/", PUBLIC_WEBSITE_MESSAGE],
    ["localhost", "https://app.localhost/", PUBLIC_WEBSITE_MESSAGE],
    // Only one trailing dot is dropped; a second leaves an empty last label.
    ["localhost with two trailing dots", "https://localhost../", PUBLIC_WEBSITE_MESSAGE],
    ["a test host with two trailing dots", "https://shop.test../", PUBLIC_WEBSITE_MESSAGE],
    ["a public host with two trailing dots", "https://shop.example.com../", PUBLIC_WEBSITE_MESSAGE],
    ["a space", "https://shop.example.com/a b", "Invalid destination."],
    ["a backslash", "https://shop.example.com\\a", "Invalid destination."],
    ["no scheme", "shop.example.com", "Invalid destination."],
    ["an empty text", "", "Invalid text."],
    ["too long", `https://shop.example.com/${"a".repeat(2040)}`, "Invalid text."],
  ])("%s is refused", (_name, destination_url, expected) => {
    expect(message({ ...BASE, destination_url })).toBe(expected);
  });
});

describe("sponsor benefit", () => {
  it("passes trimmed, with an empty code as null", () => {
    const checked = checkCreative({ ...BASE, offer_perk: { ...PERK, title: " 10% off ", redemption_code: "" } });
    expect(checked.offer_perk).toEqual({ ...PERK, title: "10% off", redemption_code: null });
  });

  it("is left out when not given and kept as null when null", () => {
    expect("offer_perk" in checkCreative(BASE)).toBe(false);
    expect(checkCreative({ ...BASE, offer_perk: null }).offer_perk).toBeNull();
  });

  it.each<[string, Record<string, unknown>, string]>([
    ["an expiry that does not print back (31 February)", { expires_at: "2027-02-31T12:00:00.000Z" }, "Choose a valid expiry for this sponsor benefit."],
    ["an expiry at hour 24", { expires_at: "2027-01-31T24:00:00.000Z" }, "Choose a valid expiry for this sponsor benefit."],
    ["an expiry without milliseconds", { expires_at: "2027-01-31T12:00:00Z" }, "Choose a valid expiry for this sponsor benefit."],
    ["an expiry with an offset", { expires_at: "2027-01-31T12:00:00.000+01:00" }, "Choose a valid expiry for this sponsor benefit."],
    ["an unknown kind", { kind: "cashback" }, "Choose a sponsor benefit type."],
    ["a code with punctuation", { redemption_code: "SAVE!10" }, "Use letters, numbers, spaces, dashes or underscores in the code."],
    ["a title with a line break", { title: "10%\noff" }, "Use plain text for your sponsor benefit and its terms."],
    ["empty terms", { terms: "  " }, "Use plain text for your sponsor benefit and its terms."],
    ["a title of 81 code points", { title: "a".repeat(81) }, "Use plain text for your sponsor benefit and its terms."],
  ])("%s is refused", (_name, change, expected) => {
    expect(message({ ...BASE, offer_perk: { ...PERK, ...change } })).toBe(expected);
  });

  it("that is not an object is refused", () => {
    expect(message({ ...BASE, offer_perk: "10% off" })).toBe("Expected an object.");
  });
});

describe("the other fields", () => {
  it("fills the defaults and keeps only what was given", () => {
    expect(checkCreative({ ...BASE, offer_description: "  Sourdough.\n\tRye.  " })).toEqual({
      headline: "Fresh bread daily",
      offer_description: "Sourdough.\n\tRye.",
      destination_url: "https://bakery.example.com/",
      background: "#18252b",
      image_fit: "contain",
      asset_id: null,
    });
  });

  it.each<[string, Record<string, unknown>, string]>([
    ["not an object", null as never, "Expected an object."],
    ["a description of 1,201 code points", { offer_description: "a".repeat(1201) }, "Use an offer description of up to 1,200 characters."],
    ["a description with a bidirectional override", { offer_description: "a\u202eb" }, "Use an offer description of up to 1,200 characters."],
    ["a three-digit colour", { background: "#fff" }, "Invalid background color."],
    ["an unknown fit", { image_fit: "fill" }, "Invalid image fit."],
    ["an upper-case category", { category_id: "Food" }, "Choose an ad category."],
    ["a category of 41 characters", { category_id: "a".repeat(41) }, "Choose an ad category."],
    ["an asset id of version 0", { asset_id: "6f1c2a9e-3b7d-0e5a-9c21-8d4f0b7e6a13" }, "Invalid identifier."],
    ["an asset id of variant c", { asset_id: "6f1c2a9e-3b7d-4e5a-cc21-8d4f0b7e6a13" }, "Invalid identifier."],
  ])("%s is refused", (_name, change, expected) => {
    expect(message(change === null ? null : { ...BASE, ...change })).toBe(expected);
  });

  it("accepts either case of colour and asset id", () => {
    const checked = checkCreative({ ...BASE, background: "#A1b2C3", asset_id: "6F1C2A9E-3B7D-4E5A-9C21-8D4F0B7E6A13", category_id: "food_and_drink" });
    expect(checked).toMatchObject({ background: "#A1b2C3", asset_id: "6F1C2A9E-3B7D-4E5A-9C21-8D4F0B7E6A13", category_id: "food_and_drink" });
  });
});
