// The steps of a generated sequence: what the person does, drawn from what the page shows, with
// the outcomes of the requests the step sends; time moving to the edges that matter; a second
// session of the account changing its authenticators.
import fc from "fast-check";
import { act } from "react";
import { OUTCOMES, type Outcome } from "./peer";
import { codeField, enabledButtons, enabledSelects, label, topDialog } from "./screen";
import type { World } from "./world";

export type Person =
  | { kind: "press"; pick: number }
  | { kind: "choose"; pick: number; option: number }
  | { kind: "code"; right: boolean }
  | { kind: "escape" }
  | { kind: "sign out" }
  | { kind: "reload" }
  | { kind: "time"; to: "challenge" | "authorisation" | "freshness"; side: "before" | "after" }
  | { kind: "second session"; change: "removes a factor" | "adds a factor" | "cancels the set-up"; pick: number };

/** One step; what it did on the page goes to the world's log, for the report of a failing sequence. */
export class Step implements fc.AsyncCommand<object, World> {
  constructor(
    readonly person: Person,
    readonly outcomes: readonly Outcome[],
  ) {}

  check(): boolean {
    return true;
  }

  async run(_model: object, world: World): Promise<void> {
    await world.step(String(this), this.outcomes, () => perform(this.person, world));
  }

  toString(): string {
    const outcomes = this.outcomes.length > 0 ? ` [${this.outcomes.join(", ")}]` : "";
    return `${describe(this.person)}${outcomes}`;
  }
}

function describe(person: Person): string {
  switch (person.kind) {
    case "press":
      return `press #${person.pick}`;
    case "choose":
      return `choose #${person.pick}/${person.option}`;
    case "code":
      return person.right ? "right code" : "wrong code";
    case "time":
      return `time to just ${person.side} the ${person.to} ends`;
    case "second session":
      return `second session ${person.change} #${person.pick}`;
    default:
      return person.kind;
  }
}

/** Carries out the step on the page as it stands; gives what was done, or "" when nothing applied. */
async function perform(person: Person, world: World): Promise<string> {
  switch (person.kind) {
    case "press": {
      const buttons = enabledButtons();
      if (buttons.length === 0) return "";
      const button = buttons[person.pick % buttons.length];
      const pressed = label(button);
      world.pressed(pressed);
      act(() => button.click());
      return `"${pressed}"`;
    }
    case "choose": {
      const selects = enabledSelects();
      if (selects.length === 0) return "";
      const { name, element } = selects[person.pick % selects.length];
      const option = element.options[person.option % element.options.length];
      if (option.value === element.value) return "";
      act(() => {
        Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value")!.set!.call(element, option.value);
        element.dispatchEvent(new Event("change", { bubbles: true }));
      });
      return `"${name}" = "${option.textContent}"`;
    }
    case "code": {
      const field = codeField();
      if (field === null) return "";
      const code = await world.code(person.right);
      const input = codeField();
      if (input === null) return "";
      act(() => {
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, code);
        input.dispatchEvent(new Event("input", { bubbles: true }));
      });
      const form = input.closest("form");
      const submit = form?.querySelector<HTMLButtonElement>('button[type="submit"]');
      if (!submit || submit.disabled) return "typed";
      world.pressed(label(submit));
      act(() => submit.click());
      return `typed and "${label(submit)}"`;
    }
    case "escape": {
      const dialog = topDialog();
      if (dialog === null) return "";
      act(() => void dialog.dispatchEvent(new Event("cancel", { cancelable: true })));
      return "Escape";
    }
    case "sign out":
      await world.signOut();
      return "signed out and in again";
    case "reload":
      world.reload();
      return "reloaded";
    case "time":
      return world.moveTime(person.to, person.side);
    case "second session":
      return world.secondSession(person.change, person.pick);
  }
}

const outcome = fc.oneof(
  { weight: 6, arbitrary: fc.constant<Outcome>("answered") },
  ...OUTCOMES.filter((name) => name !== "answered").map((name) => ({ weight: name === "late" || name === "later" ? 2 : 1, arbitrary: fc.constant<Outcome>(name) })),
);
const outcomes = fc.array(outcome, { maxLength: 4 });

const person: fc.Arbitrary<Person> = fc.oneof(
  { weight: 16, arbitrary: fc.record({ kind: fc.constant("press" as const), pick: fc.nat({ max: 11 }) }) },
  { weight: 4, arbitrary: fc.record({ kind: fc.constant("code" as const), right: fc.boolean() }).map((step) => ({ ...step, right: !step.right })) },
  { weight: 1, arbitrary: fc.record({ kind: fc.constant("choose" as const), pick: fc.nat({ max: 2 }), option: fc.nat({ max: 3 }) }) },
  { weight: 1, arbitrary: fc.constant({ kind: "escape" as const }) },
  { weight: 2, arbitrary: fc.record({ kind: fc.constant("time" as const), to: fc.constantFrom("challenge" as const, "authorisation" as const, "freshness" as const), side: fc.constantFrom("before" as const, "after" as const) }) },
  { weight: 1, arbitrary: fc.constant({ kind: "sign out" as const }) },
  { weight: 1, arbitrary: fc.constant({ kind: "reload" as const }) },
  {
    weight: 1,
    arbitrary: fc.record({
      kind: fc.constant("second session" as const),
      change: fc.constantFrom("removes a factor" as const, "adds a factor" as const, "cancels the set-up" as const),
      pick: fc.nat({ max: 3 }),
    }),
  },
);

export const step = fc.tuple(person, outcomes).map(([who, drawn]) => new Step(who, drawn));

/**
 * How the account starts: never set up; with one or two trusted authenticators; or with one
 * trusted and one whose set-up was cancelled after its code was accepted.
 */
export const START = ["eligible", "one trusted", "two trusted", "one trusted, one unconfirmed"] as const;
export type Start = (typeof START)[number];
