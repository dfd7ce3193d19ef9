// The parameters of every generated test: the test command runs one fixed seed, so that a landing
// never fails by chance; a failure prints the command that replays exactly its sequence. vitest has
// no seed option, so the seed comes from the environment, which reaches its workers:
//   FC_SEED, FC_PATH, FC_REPLAY_PATH   replay one failure (as printed)
//   FC_FRESH=1                         draw a fresh seed (runs by hand)
//   FC_NUM_RUNS                        how many sequences each generated test runs
import fc from "fast-check";
import { relative } from "node:path";
import { expect } from "vitest";

const FIXED_SEED = 417_031;

const environment = process.env;
const given = environment.FC_SEED === undefined ? undefined : Number(environment.FC_SEED);
if (given !== undefined && !Number.isSafeInteger(given)) throw new Error("FC_SEED must be a whole number.");
const runs = environment.FC_NUM_RUNS === undefined ? undefined : Number(environment.FC_NUM_RUNS);
if (runs !== undefined && !(Number.isSafeInteger(runs) && runs > 0)) throw new Error("FC_NUM_RUNS must be a positive whole number.");
const baseSeed = given ?? (environment.FC_FRESH === "1" ? (Date.now() ^ Math.floor(Math.random() * 0x7fffffff)) | 0 : FIXED_SEED);
console.info(`fast-check seed ${baseSeed} (${given !== undefined ? "FC_SEED" : environment.FC_FRESH === "1" ? "fresh" : "fixed"})`);

/** The replay path of `fc.commands` (its `replayPath` constraint) when one is being replayed. */
export const commandsReplayPath: string | undefined = environment.FC_REPLAY_PATH;

// The replay path fast-check wrote into a commands counterexample, if any.
function writtenReplayPath(counterexample: unknown): string | undefined {
  return /replayPath="([^"]*)"/.exec(fc.stringify(counterexample))?.[1];
}

function replayCommand(details: fc.RunDetails<unknown>): string {
  const { testPath, currentTestName } = expect.getState();
  const replayPath = writtenReplayPath(details.counterexample);
  const assignments = [`FC_SEED=${details.seed}`, `FC_PATH=${details.counterexamplePath}`, ...(replayPath === undefined ? [] : [`FC_REPLAY_PATH='${replayPath}'`])];
  const file = testPath === undefined ? "<file>" : relative(process.cwd(), testPath);
  // -t takes a pattern, matched against the name without its describe blocks' names.
  const pattern = currentTestName?.split(" > ").at(-1)?.replace(/[.*+?^${}()|[\]\\]/g, "\\$&").replace(/'/g, "'\\''");
  const name = pattern === undefined ? "" : ` -t '${pattern}'`;
  return `${assignments.join(" ")} npx vitest run ${file}${name}`;
}

/**
 * fast-check's parameters for one generated test: `numRuns` sequences (FC_NUM_RUNS instead when
 * set); `chunk` makes the seed of each of a file's split tests its own. A replay (FC_SEED, FC_PATH)
 * runs exactly the printed sequence in every test that uses these parameters.
 */
export function fcParams<Ts>({ numRuns, chunk = 0 }: { numRuns: number; chunk?: number }): fc.Parameters<Ts> {
  const replaying = given !== undefined;
  return {
    seed: replaying ? given : baseSeed + chunk,
    ...(replaying && environment.FC_PATH ? { path: environment.FC_PATH } : {}),
    numRuns: runs ?? numRuns,
    reporter(details) {
      if (!details.failed) return;
      const replay = replayCommand(details as fc.RunDetails<unknown>);
      console.error(`Replay: ${replay}`);
      throw new Error(`${fc.defaultReportMessage(details) ?? "The property failed."}\n\nReplay: ${replay}`, { cause: details.errorInstance });
    },
  };
}
