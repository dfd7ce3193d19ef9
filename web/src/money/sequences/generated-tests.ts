// The generated money tests of one test file: each part runs its own sequences under its own seed
// (fc-params.ts), so that the files, run side by side, share the test command's count.
import fc from "fast-check";
import { beforeAll, describe, it } from "vitest";
import { fcParams } from "../../testing/fc-params";
import { allowModalDialogs } from "../../testing/render";
import { failureReport, runSequence } from "./run-sequence";
import { sequenceArbitrary } from "./steps";

/** Sequences per part: a part ends in about 12 s on one of two cores, well within its limit. */
const RUNS = 20;

export function generatedMoneyTests(parts: readonly number[]): void {
  beforeAll(() => {
    allowModalDialogs();
    // jsdom has no scrolling; the page scrolls a banner into view.
    window.scrollTo = () => undefined;
  });

  describe("money requests in generated sequences", () => {
    for (const part of parts) {
      it(`keep their properties, part ${part + 1}`, { timeout: 300_000 }, async () => {
        await fc.assert(
          fc.asyncProperty(sequenceArbitrary, async (steps) => {
            const failure = await runSequence(steps);
            if (failure) throw new Error(failureReport(failure));
          }),
          fcParams({ numRuns: RUNS, chunk: part }),
        );
      });
    }
  });
}
