// A first authenticator whose code was accepted but which the page never saved, and which a page
// load since left: the next load offers to save it with a new code from it, until its set-up ends.
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { allowModalDialogs } from "../../testing/render";
import { enabledButtons, label, shownTexts } from "../../testing/security-protocol/screen";
import { Step, type Person } from "../../testing/security-protocol/steps";
import { openWorld, type World } from "../../testing/security-protocol/world";
import { resumeText } from "./setup-texts";

const NOW = Date.UTC(2026, 11, 16, 8, 0, 0);
const NOT_CONFIRMED = "An authenticator is set up, but no authenticator is confirmed for sensitive actions. Open Support if setup cannot be completed here.";

async function press(world: World, name: string) {
  const pick = enabledButtons().findIndex((button) => label(button) === name);
  expect(pick, `"${name}" is offered`).toBeGreaterThanOrEqual(0);
  await new Step({ kind: "press", pick }, []).run({}, world);
}

const take = (world: World, person: Person, outcomes: Step["outcomes"] = []) => new Step(person, outcomes).run({}, world);

/** A first set-up whose right code meets a keyring that cannot save the session. */
async function acceptedNotSaved(world: World) {
  await press(world, "Set up an authenticator");
  await press(world, "Continue");
  await take(world, { kind: "code", right: true }, ["keyring"]);
}

const resumeField = () => document.querySelector<HTMLInputElement>('.security-resume input[autocomplete="one-time-code"]');

beforeAll(allowModalDialogs);

afterEach(() => {
  vi.useRealTimers();
});

describe("a set-up accepted and never saved by a page since left", () => {
  it.each<[string, (world: World) => Promise<void>]>([
    ["signed out and in again", (world) => take(world, { kind: "sign out" })],
    ['"Not now", then reloaded', async (world) => {
      await press(world, "Not now");
      await take(world, { kind: "reload" });
    }],
  ])("%s: a new code from it saves it, and it verifies sensitive actions", async (_name, leave) => {
    vi.useFakeTimers({ now: NOW, toFake: ["Date", "setInterval", "clearInterval", "setTimeout", "clearTimeout"] });
    const world = await openWorld("eligible");
    try {
      await acceptedNotSaved(world);
      await leave(world);
      const [factorId] = world.service.verified();
      expect(world.service.trusted()).toEqual([]);
      expect(shownTexts()).toContain(NOT_CONFIRMED);
      expect(shownTexts()).toContain(resumeText("Authenticator"));
      expect(resumeField()).not.toBeNull();

      await take(world, { kind: "code", right: true });
      expect(world.service.trusted()).toEqual([factorId]);
      expect(resumeField()).toBeNull();
      expect(shownTexts()).not.toContain(NOT_CONFIRMED);
      await world.end();
    } finally {
      await world.close();
    }
  });

  it("once its set-up has ended the page says so and offers no code for it", async () => {
    vi.useFakeTimers({ now: NOW, toFake: ["Date", "setInterval", "clearInterval", "setTimeout", "clearTimeout"] });
    const world = await openWorld("eligible");
    try {
      await acceptedNotSaved(world);
      await take(world, { kind: "sign out" });
      expect(resumeField()).not.toBeNull();
      await take(world, { kind: "time", to: "authorisation", side: "after" });
      expect(resumeField()).toBeNull();
      expect(shownTexts()).toContain(NOT_CONFIRMED);
      await world.end();
    } finally {
      await world.close();
    }
  });
});
