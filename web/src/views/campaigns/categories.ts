// The ad categories the account may choose from.
import type { AccountSummary } from "../../client/account";
import { isRecord } from "../../client/records";

export interface Category {
  id: string;
  label: string;
}

const GENERAL: Category[] = [{ id: "uncategorized", label: "General" }];

export function adCategories(me: AccountSummary | null): Category[] {
  const listed = Array.isArray(me?.ad_categories)
    ? me.ad_categories.filter(
        (entry): entry is Category => isRecord(entry) && typeof entry.id === "string" && typeof entry.label === "string",
      )
    : [];
  return listed.length > 0 ? listed : GENERAL;
}
