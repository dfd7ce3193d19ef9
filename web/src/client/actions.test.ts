import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { ACTIONS, EPOCH_GUARDED_ACTIONS, type Action } from "./actions";
import { api } from "./api";

// The allow-list the native side checks every action against.
function nativeActions(): string[] {
  const source = readFileSync(join(import.meta.dirname, "../../../desktop/account/workspace_action.cpp"), "utf8");
  const list = /kWorkspaceActions = \{([^}]*)\}/.exec(source)![1];
  return [...list.matchAll(/"([^"]+)"/g)].map((match) => match[1]);
}

describe("action names", () => {
  it("are the native allow-list, name for name", () => {
    expect(ACTIONS).toEqual(nativeActions());
    expect(ACTIONS).toHaveLength(65);
  });

  it("guard 26 of them by the sign-in epoch", () => {
    expect(EPOCH_GUARDED_ACTIONS.size).toBe(26);
  });

  // Never run: `npm run typecheck` fails unless each marked line is a type error.
  it("a misspelt name in a call or in the guarded set fails the typecheck", () => {
    const misspelt = () => {
      // @ts-expect-error: "campaign" is not an action ("campaigns" is)
      void api("campaign");
      // @ts-expect-error: a misspelt guarded action
      void new Set<Action>(["security_stauts"]);
    };
    expect(misspelt).toBeTypeOf("function");
  });
});
