// The sequences the generated money tests found, kept as fixed cases: each must now keep every
// property of sequences/properties.ts.
import { beforeAll, describe, expect, it } from "vitest";
import { allowModalDialogs } from "../testing/render";
import { failureReport, runSequence } from "./sequences/run-sequence";
import type { Step } from "./sequences/steps";

const FOUND: Array<[string, Step[]]> = [
  ["agreeing to new Terms answers the withdrawal's refusal", [{ tab: 0, do: "submit", outcome: "policy" }]],
  [
    "agreeing to new Terms answers the test budget's refusal",
    [
      { tab: 0, do: "budget", checkout: false },
      { tab: 0, do: "submit", outcome: "policy" },
    ],
  ],
  [
    "a withdrawal refused for the balance another session withdrew shows the new figure",
    [
      { do: "otherWithdraw", cents: 2000 },
      { do: "otherWithdraw", cents: 1000 },
      { tab: 0, do: "submit", outcome: "answered" },
    ],
  ],
  [
    "a withdrawal refused for the balance the other tab withdrew shows the new figure",
    [
      { tab: 0, do: "submit", outcome: "answered" },
      { tab: 0, do: "submit", outcome: "answered" },
      { tab: 1, do: "submit", outcome: "answered" },
      { tab: 0, do: "submit", outcome: "answered" },
    ],
  ],
  [
    "a tab does not send the withdrawal another tab gave up, whatever becomes of it",
    [
      { tab: 1, do: "submit", outcome: "lostBefore" },
      { tab: 0, do: "submit", outcome: "listed" },
      { tab: 1, do: "submit", outcome: "unlisted" },
    ],
  ],
  [
    "a withdrawal another tab gave up is not recorded behind every journal's back",
    [
      { tab: 0, do: "submit", outcome: "lostBefore" },
      { tab: 1, do: "submit", outcome: "listed" },
      { tab: 0, do: "submit", outcome: "lostAfter" },
    ],
  ],
  [
    "a refusal in a tab whose withdrawal another tab gave up reads as the refusal",
    [
      { tab: 1, do: "submit", outcome: "policy" },
      { tab: 0, do: "submit", outcome: "listed" },
      { tab: 1, do: "submit", outcome: "listed" },
    ],
  ],
  [
    "a refund dialog opened before another tab saved a refund for the order confirms that one",
    [
      { tab: 0, do: "refund" },
      { tab: 1, do: "refund" },
      { tab: 0, do: "submit", outcome: "policy" },
      { tab: 1, do: "submit", outcome: "answered" },
    ],
  ],
];

beforeAll(() => {
  allowModalDialogs();
  window.scrollTo = () => undefined;
});

describe("money sequences the generator found", () => {
  it.each(FOUND)("%s", async (_name, steps) => {
    const failure = await runSequence(steps);
    expect(failure && failureReport(failure)).toBeNull();
  });
});
