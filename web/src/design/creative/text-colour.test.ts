import { describe, expect, it } from "vitest";
import { creativeTextColour } from "./text-colour";

describe("creativeTextColour", () => {
  it.each([
    ["#ffffff", "#000000"],
    ["#000000", "#ffffff"],
    ["#757575", "#ffffff"],
    ["#767676", "#000000"],
    ["#FF662B", "#000000"],
    ["#35251f", "#ffffff"],
  ])("%s gives %s", (background, text) => {
    expect(creativeTextColour(background)).toBe(text);
  });
});
