// The sequences the generated tests found, kept as they were shrunk: each once broke a named
// property of the Security section, and each must keep holding it.
import { afterEach, beforeAll, describe, it, vi } from "vitest";
import type { Outcome } from "../../testing/security-protocol/peer";
import { allowModalDialogs } from "../../testing/render";
import { enabledButtons, label } from "../../testing/security-protocol/screen";
import { Step, type Person, type Start } from "../../testing/security-protocol/steps";
import { openWorld } from "../../testing/security-protocol/world";

const NOW = Date.UTC(2026, 11, 16, 8, 0, 0);

/** A step as it was shrunk: a control pressed by its label, or another step of the generator. */
type Found = [press: string, outcomes?: Outcome[]] | [Person, Outcome[]?];

const FOUND: Array<[name: string, start: Start, steps: Found[]]> = [
  ["Cancel on the enrolment whose factor's removal is refused (true words)", "eligible", [["Set up an authenticator"], ["Continue"], ["Cancel", ["answered", "refused"]]]],
  ["Cancel on the enrolment whose cancel reply is lost, then a right code (no lock-out)", "eligible", [["Set up an authenticator"], ["Continue"], ["Cancel", ["lost_after"]], [{ kind: "code", right: true }]]],
  ["Cancel on the enrolment twice while the first runs (one attempt at a time)", "eligible", [["Set up an authenticator"], ["Continue"], ["Cancel", ["late"]], ["Cancel"]]],
  ["a code entered while the enrolment's cancel runs (one attempt at a time)", "eligible", [["Set up an authenticator"], ["Continue"], ["Cancel", ["late"]], [{ kind: "code", right: true }]]],
  ["\"Not now\" after a first code accepted but not saved (no lock-out)", "eligible", [["Set up an authenticator"], ["Continue"], [{ kind: "code", right: true }, ["keyring"]], ["Not now"]]],
  ["a sign-out after a first code accepted but not saved (no lock-out)", "eligible", [["Set up an authenticator"], ["Continue"], [{ kind: "code", right: true }, ["keyring"]], [{ kind: "sign out" }]]],
  ["a reload after \"Not now\" on a first code accepted but not saved (no lock-out)", "eligible", [["Set up an authenticator"], ["Continue"], [{ kind: "code", right: true }, ["keyring"]], ["Not now"], [{ kind: "reload" }]]],
  ["a reload while the status read of \"Continue to setup\" is out (exactly once)", "one trusted, one unconfirmed", [["Add authenticator"], ["Continue"], [{ kind: "code", right: true }], ["Continue to setup", ["later"]], [{ kind: "code", right: true }], [{ kind: "reload" }]]],
  ["a reload while the status read of a backup's name is out (exactly once)", "eligible", [["Set up an authenticator"], ["Continue"], [{ kind: "code", right: true }], ["Add authenticator"], ["Continue", ["later"]], [{ kind: "press", pick: 0 }], [{ kind: "reload" }]]],
  ["\"Cancel setup\" while \"Remove unfinished setup\" of the same set-up runs (one attempt at a time)", "eligible", [["Set up an authenticator"], ["Continue"], ["Cancel", ["answered", "lost_before"]], ["Refresh status"], ["Remove unfinished setup", ["later"]], ["Cancel setup", ["late"]]]],
  ["\"Remove unfinished setup\" of a set-up whose code an earlier page load had sent (no lock-out)", "eligible", [["Set up an authenticator"], ["Continue"], [{ kind: "code", right: true }, ["later"]], [{ kind: "sign out" }], ["Remove unfinished setup", ["late"]], [{ kind: "escape" }]]],
  ["a new set-up while the Cancel of a page load since left still runs (one attempt at a time)", "eligible", [["Set up an authenticator"], ["Continue"], ["Refresh status", ["late"]], ["Cancel", ["later"]], [{ kind: "reload" }], ["Set up an authenticator", ["later"]], ["Continue"]]],
  ["\"Remove expired setup\" after a first code accepted but not saved before its set-up ended (no lock-out)", "eligible", [["Set up an authenticator"], ["Continue"], [{ kind: "code", right: true }, ["keyring"]], [{ kind: "time", to: "authorisation", side: "after" }], ["Remove expired setup"]]],
  ["\"Retry setup\" after a Cancel whose answer was lost (true words)", "eligible", [["Set up an authenticator"], ["Continue", ["answered", "answered", "lost_after"]], ["Cancel", ["lost_after"]], ["Retry setup"]]],
  ["a removal dialog gone with a reload whose removal was still sent, under the next page's removal dialog (true words)", "two trusted", [["Remove…"], [{ kind: "code", right: true }], ["Remove authenticator", ["later"]], [{ kind: "reload" }], [{ kind: "press", pick: 2 }]]],
  ["a removal sent before a reload that lands under the next page's removal dialog (true words: a change the page could not see)", "two trusted", [["Remove…"], [{ kind: "code", right: true }], ["Remove authenticator", ["answered", "later"]], [{ kind: "reload" }], [{ kind: "press", pick: 2 }]]],
  ["removing the only trusted authenticator beside an unconfirmed one (true words)", "one trusted, one unconfirmed", [["Remove authenticator"], [{ kind: "code", right: true }], ["Remove authenticator"]]],
  ["Cancel after a lost begin reply, the replay lost too (exactly once)", "eligible", [["Set up an authenticator"], ["Continue", ["lost_after"]], ["Cancel", ["lost_before"]]]],
  ["Cancel after a lost bind reply, the cancel lost too (exactly once)", "eligible", [["Set up an authenticator"], ["Continue", ["answered", "answered", "lost_before"]], ["Cancel", ["lost_before"]]]],
  ["a session error on the first code of the verify step (a way out)", "one trusted", [["Add authenticator"], ["Continue"], [{ kind: "code", right: true }, ["session_error"]]]],
  ["the ready step (a way out)", "two trusted", [["Add authenticator"], ["Continue"], [{ kind: "code", right: true }]]],
  ["the verify step after its own check failed (a way out)", "one trusted, one unconfirmed", [["Add authenticator"], ["Continue"], [{ kind: "code", right: true }, ["keyring"]], ["Retry saving", ["answered", "answered", "lost_before"]]]],
  ["a new set-up while a Cancel's replay is out (one attempt at a time)", "eligible", [["Set up an authenticator"], ["Continue", ["lost_after"]], ["Cancel", ["later"]], ["Set up an authenticator"], ["Continue"]]],
  ["a code request refused in the verify step (a way out)", "one trusted", [["Add authenticator"], ["Continue", ["answered", "refused"]]]],
  ["a set-up refused for good whose clean-up cancel is lost, then Cancel (exactly once)", "eligible", [["Set up an authenticator"], ["Continue", ["late"]], [{ kind: "escape" }, ["refused", "lost_before"]], ["Cancel"]]],
  ["a second definitive failure after a clean-up cancel was refused, then Cancel (exactly once)", "eligible", [["Set up an authenticator"], ["Continue", ["answered", "late"]], [{ kind: "escape" }, ["refused"]], ["Continue", ["answered", "answered", "refused"]], ["Continue"], ["Cancel"]]],
  ["a lost begin after an earlier attempt's authorisation was cancelled, then Cancel (exactly once)", "eligible", [["Set up an authenticator"], ["Continue", ["late"]], [{ kind: "escape" }, ["refused"]], ["Continue", ["lost_after"]], ["Cancel"]]],
  ["removing the unfinished setup while its save runs (one attempt at a time)", "eligible", [["Set up an authenticator"], ["Continue"], ["Refresh status"], [{ kind: "code", right: true }, ["answered", "late"]], ["Remove unfinished setup"]]],
  ["Cancel on the enrolment after a right code whose answer was lost (no lock-out)", "eligible", [["Set up an authenticator"], ["Continue"], [{ kind: "code", right: true }, ["lost_after"]], ["Cancel"]]],
  ["removing again after a removal whose answer was lost (true words)", "one trusted", [["Remove authenticator"], [{ kind: "code", right: true }], ["Remove authenticator", ["late"]], [{ kind: "code", right: true }, ["lost_after"]], ["Remove authenticator"]]],
];

/** The step; a control no longer enabled there is not pressed, as the generator would not press it. */
function stepOf(found: Found): Step | null {
  const [what, outcomes = []] = found;
  if (typeof what !== "string") return new Step(what, outcomes);
  const pick = enabledButtons().findIndex((button) => label(button) === what);
  return pick < 0 ? null : new Step({ kind: "press", pick }, outcomes);
}

beforeAll(allowModalDialogs);

afterEach(() => {
  vi.useRealTimers();
});

describe("sequences the generated tests found", () => {
  it.each(FOUND)("%s", async (_name, start, steps) => {
    vi.useFakeTimers({ now: NOW, toFake: ["Date", "setInterval", "clearInterval", "setTimeout", "clearTimeout"] });
    const world = await openWorld(start);
    try {
      for (const found of steps) await stepOf(found)?.run({}, world);
      await world.end();
    } finally {
      await world.close();
    }
  });
});
