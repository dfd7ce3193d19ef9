import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import {
  ACCOUNT_CHANGED,
  COLLECTIONS,
  collectAccountExport,
  documentText,
  MAX_DOCUMENT_BYTES,
  MAX_ITEMS,
  PAGINATION_STOPPED,
  TOO_LARGE,
  type Collection,
} from "./collect";

const USER = "6f1c2a9e-3b7d-4e5a-9c21-8d4f0b7e6a13";
const START = Date.parse("2027-03-05T10:00:00.000Z");

type Page = Record<string, unknown>;
const page = (items: unknown[], next_cursor?: string | null, fields: Page = {}): Page => ({
  user_id: USER,
  email: "sam.rivera@example.test",
  items,
  ...(next_cursor === undefined ? {} : { next_cursor }),
  ...fields,
});

/** Answers each collection's pages in turn (an empty last page when none is given). */
function backend(pages: Partial<Record<Collection, Page[]>> = {}) {
  const requests: Array<[Collection, string | null]> = [];
  const served = new Map<Collection, number>();
  const fetchPage = async (collection: Collection, cursor: string | null) => {
    requests.push([collection, cursor]);
    const index = served.get(collection) ?? 0;
    served.set(collection, index + 1);
    return pages[collection]?.[index] ?? page([], null);
  };
  return { requests, fetchPage };
}

function collect(fetchPage: (collection: Collection, cursor: string | null) => Promise<unknown>, wanted = () => true) {
  let clock = START;
  const progress: string[] = [];
  const running = collectAccountExport({
    userId: USER,
    wanted,
    progress: (text) => progress.push(text),
    fetchPage,
    // Each page arrives 250 ms after the last.
    now: () => (clock += 250) - 250,
  });
  return { running, progress };
}

describe("collectAccountExport", () => {
  it("asks for every collection in order and follows each cursor to the end", async () => {
    const { requests, fetchPage } = backend({
      campaigns: [page([{ id: 1 }], "c-2"), page([{ id: 2 }], "c-3"), page([{ id: 3 }], null)],
      devices: [page([{ id: "d" }])],
    });
    const { running, progress } = collect(fetchPage);
    const document = (await running)!;
    expect(requests.map(([collection]) => collection)).toEqual([
      "saved_offers", "offer_contacts", "profile", "campaigns", "campaigns", "campaigns", ...COLLECTIONS.slice(4),
    ]);
    expect(requests.filter(([collection]) => collection === "campaigns").map(([, cursor]) => cursor)).toEqual([null, "c-2", "c-3"]);
    expect(document.data.campaigns).toEqual([{ id: 1 }, { id: 2 }, { id: 3 }]);
    expect(document.data.devices).toEqual([{ id: "d" }]);
    expect(progress[0]).toBe("Collecting saved offers…");
    expect(progress).toContain("Collecting policy acceptances…");
  });

  it("takes exactly the first page of a collection whose first reply ends it", async () => {
    const { requests, fetchPage } = backend({ ledger: [page([{ n: 1 }, { n: 2 }], null)] });
    const document = (await collect(fetchPage).running)!;
    expect(document.data.ledger).toEqual([{ n: 1 }, { n: 2 }]);
    expect(requests.filter(([collection]) => collection === "ledger")).toHaveLength(1);
  });

  it("stops when a cursor comes back within one collection, and allows the same text in two", async () => {
    const repeating = backend({ funding: [page([1], "again"), page([2], "again")] });
    await expect(collect(repeating.fetchPage).running).rejects.toThrow(PAGINATION_STOPPED);

    const shared = backend({ funding: [page([1], "p2"), page([2], null)], refunds: [page([3], "p2"), page([4], null)] });
    const document = (await collect(shared.fetchPage).running)!;
    expect(document.data.refunds).toEqual([3, 4]);
  });

  it.each([
    ["another account's page", page([], null, { user_id: "someone-else" })],
    ["items that are not a list", page([], null, { items: { id: 1 } })],
    ["a reply that is not an object", "[]"],
  ])("refuses %s", async (_, reply) => {
    const fetchPage = async (collection: Collection) => (collection === "displays" ? reply : page([], null));
    await expect(collect(fetchPage).running).rejects.toThrow(ACCOUNT_CHANGED);
  });

  it("passes 100,000 items and refuses one more", async () => {
    const items = (count: number) => Array.from({ length: count }, () => 0);
    const exact = backend({ displays: [page(items(MAX_ITEMS - 1), "more"), page(items(1), null)] });
    expect((await collect(exact.fetchPage).running)!.data.displays).toHaveLength(MAX_ITEMS);

    const over = backend({ displays: [page(items(MAX_ITEMS), null)], ledger: [page([0], null)] });
    await expect(collect(over.fetchPage).running).rejects.toThrow(TOO_LARGE);
  });

  it("counts the bytes of each page's compact JSON in UTF-8, up to 15,000,000", async () => {
    // "é" is two bytes; each page of two is its text, 4 bytes of quotes and brackets, and the 16
    // other collections' empty pages are 2 bytes each: 2 × (2 × 3,749,990 + 4) + 32 = 15,000,000.
    const text = "é".repeat(3_749_990);
    const fits = backend({ support: [page([text], "b"), page([text], null)] });
    expect((await collect(fits.fetchPage).running)!.data.support).toHaveLength(2);

    const over = backend({ support: [page([text + "é"], "b"), page([text], null)] });
    await expect(collect(over.fetchPage).running).rejects.toThrow(TOO_LARGE);
  });

  // Each case writes documents of about 25 MB: seconds alone, far more on a loaded machine.
  describe("the document's text, indented, against the 25,000,000 bytes the native side saves", { timeout: 180_000 }, () => {
    // A list of 100,000 zeros is 200,001 bytes of compact JSON and about 1,100,000 in the
    // document, a zero on each line: 23 such pages pass the native limit long before 15,000,000.
    const zeros = Array.from({ length: 100_000 }, () => 0);
    const pages = (count: number, last: unknown[] = [[0]]) =>
      backend({ displays: [...Array.from({ length: count }, (_, index) => page([zeros], `d-${index + 1}`)), page(last, null)] });
    const bytesOf = (document: Parameters<typeof documentText>[0]) => new TextEncoder().encode(documentText(document)).length;

    it("stops at the page that passes it, before asking for another", async () => {
      const { requests, fetchPage } = pages(30);
      await expect(collect(fetchPage).running).rejects.toThrow(TOO_LARGE);
      expect(requests.filter(([collection]) => collection === "displays")).toHaveLength(23);
      expect(requests.at(-1)?.[0]).toBe("displays");
    });

    it("saves a document of exactly 25,000,000 bytes and refuses one a byte longer", async () => {
      const short = (await collect(pages(22, ["é"]).fetchPage).running)!;
      const missing = MAX_DOCUMENT_BYTES - bytesOf(short);
      expect(missing).toBeGreaterThan(0);

      const exact = (await collect(pages(22, ["é" + "x".repeat(missing)]).fetchPage).running)!;
      expect(bytesOf(exact)).toBe(MAX_DOCUMENT_BYTES);
      await expect(collect(pages(22, ["é" + "x".repeat(missing + 1)]).fetchPage).running).rejects.toThrow(TOO_LARGE);
    });
  });

  it("stops after the current page once the export is no longer wanted", async () => {
    let wanted = true;
    const { requests, fetchPage } = backend();
    const answering = async (collection: Collection, cursor: string | null) => {
      const reply = await fetchPage(collection, cursor);
      if (collection === "devices") wanted = false;
      return reply;
    };
    expect(await collect(answering, () => wanted).running).toBeNull();
    expect(requests.at(-1)?.[0]).toBe("devices");
  });

  it("writes the document byte for byte as the golden file", async () => {
    const { fetchPage } = backend({
      saved_offers: [page([{ placement_id: "p-1", headline: "Fresh coffee, roasted this week" }], "s2"), page([], null)],
      profile: [page([{ role: "advertiser", interests: ["coffee", "design"] }], null)],
      campaigns: [page([{ id: "k1", headline: "Café «crème» ☕", funded_micros: 25_000_000, archived_at: null }], null)],
      support: [page([{ id: "r1", subject: "Line\nbreak", state: "open" }], null, { email: "sam@example.test" })],
    });
    const document = (await collect(fetchPage).running)!;
    const golden = readFileSync(join(import.meta.dirname, "testdata", "account-export.golden.json"), "utf8");
    expect(documentText(document)).toBe(golden);
  });
});
