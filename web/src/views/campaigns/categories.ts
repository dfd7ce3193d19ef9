// The ad categories the account may choose from.
import type { AccountSummary } from "../../client/account";
import { isRecord } from "../../client/records";

export interface Category {
  id: string;
  label: string;
}

const GENERAL: Category[] = [{ id: "uncategorized", label: "General" }];

/** The list with `chosen` first when the list does not know it, so the shown choice is the one sent. */
export function withChosen(categories: Category[], chosen: string): Category[] {
  if (categories.some((entry) => entry.id === chosen)) return categories;
  const known = GENERAL.find((entry) => entry.id === chosen);
  return [known ?? { id: chosen, label: chosen }, ...categories];
}

export function adCategories(me: AccountSummary | null): Category[] {
  const listed = Array.isArray(me?.ad_categories)
    ? me.ad_categories.filter(
        (entry): entry is Category => isRecord(entry) && typeof entry.id === "string" && typeof entry.label === "string",
      )
    : [];
  return listed.length > 0 ? listed : GENERAL;
}
