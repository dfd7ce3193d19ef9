// Withdrawals, budgets and refunds driven as a person drives them, in one or two tabs of a
// browser against the in-process stand-in, by generated sequences of up to 15 steps; after every
// step the named properties of sequences/properties.ts must hold.
import fc from "fast-check";
import { beforeAll, describe, it } from "vitest";
import { fcParams } from "../testing/fc-params";
import { allowModalDialogs } from "../testing/render";
import { failureReport, runSequence } from "./sequences/run-sequence";
import { sequenceArbitrary } from "./sequences/steps";

// Sequences per test, and tests: each test ends well within its limit on two busy cores.
const RUNS = 25;
const CHUNKS = 6;

beforeAll(() => {
  allowModalDialogs();
  // jsdom has no scrolling; the page scrolls a banner into view.
  window.scrollTo = () => undefined;
});

describe("money requests in generated sequences", () => {
  for (let chunk = 0; chunk < CHUNKS; chunk += 1) {
    it(`keep their properties, part ${chunk + 1}`, { timeout: 300_000 }, async () => {
      await fc.assert(
        fc.asyncProperty(sequenceArbitrary, async (steps) => {
          const failure = await runSequence(steps);
          if (failure) throw new Error(failureReport(failure));
        }),
        fcParams({ numRuns: RUNS, chunk }),
      );
    });
  }
});
