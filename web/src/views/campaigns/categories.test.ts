import { describe, expect, it } from "vitest";
import { adCategories, withChosen } from "./categories";

describe("ad categories", () => {
  const listed = [{ id: "food", label: "Food and drink" }];

  it("offers General without a list of the account's", () => {
    expect(adCategories(null)).toEqual([{ id: "uncategorized", label: "General" }]);
  });

  it.each([
    ["a listed choice keeps the list", "food", listed],
    ["the default choice comes first as General", "uncategorized", [{ id: "uncategorized", label: "General" }, ...listed]],
    ["an unknown choice comes first under its id", "retired", [{ id: "retired", label: "retired" }, ...listed]],
  ])("%s", (_name, chosen, expected) => {
    expect(withChosen(listed, chosen)).toEqual(expected);
  });
});
