// The set-up, removal and step-up protocol under generated sequences of the person's steps, the
// service's outcomes, time and a second session, each sequence held to the named properties
// after every step. The test command runs a fixed seed; FC_FRESH=1 draws new ones (see README).
import fc from "fast-check";
import { afterEach, beforeAll, describe, it, vi } from "vitest";
import { commandsReplayPath, fcParams } from "../../testing/fc-params";
import { allowModalDialogs } from "../../testing/render";
import { START, step } from "../../testing/security-protocol/steps";
import { openWorld } from "../../testing/security-protocol/world";

const NOW = Date.UTC(2026, 11, 16, 8, 0, 0);
/** Sequences per test and tests per file: the count the test command runs. */
const RUNS = 125;
const CHUNKS = 8;
const LIMIT_MS = 60_000;

beforeAll(allowModalDialogs);

afterEach(() => {
  vi.useRealTimers();
});

const sequences = fc.asyncProperty(
  fc.constantFrom(...START),
  fc.commands([step], { maxCommands: 15, replayPath: commandsReplayPath }),
  async (start, steps) => {
    // Each sequence on a clock of its own: no timer of an earlier one fires in it.
    vi.useRealTimers();
    vi.useFakeTimers({ now: NOW, toFake: ["Date", "setInterval", "clearInterval", "setTimeout", "clearTimeout"] });
    const world = await openWorld(start);
    try {
      await fc.asyncModelRun(() => ({ model: {}, real: world }), steps);
      await world.end();
    } catch (failure) {
      throw new Error(`${(failure as Error).message}\nfrom "${start}":\n  ${world.log.join("\n  ")}`, { cause: failure });
    } finally {
      await world.close();
    }
  },
);

describe("setting up, removing and verifying authenticators under generated sequences", () => {
  it.each(Array.from({ length: CHUNKS }, (_, chunk) => chunk))(
    "every sequence keeps a way out, locks nobody out, runs one attempt at a time, says true words and agrees after a refresh (part %i)",
    async (chunk) => {
      await fc.assert(sequences, fcParams({ numRuns: RUNS, chunk }));
    },
    LIMIT_MS,
  );
});
