// One check box per ad category. A profile holds at most 20 interests (more would make it
// unreadable), so with 20 chosen the others are disabled.
import { useId } from "react";
import { Checkbox } from "../../design";
import { MAX_INTERESTS } from "../../client/growth";

export interface Category {
  id: string;
  label: string;
}

export function adCategories(value: unknown): Category[] {
  if (!Array.isArray(value)) return [];
  return value.filter(
    (entry): entry is Category =>
      entry !== null && typeof entry === "object" && typeof entry.id === "string" && typeof entry.label === "string",
  );
}

interface Props {
  categories: readonly Category[];
  chosen: readonly string[];
  change(next: string[]): void;
  disabled?: boolean;
}

export function InterestsChooser({ categories, chosen, change, disabled = false }: Props) {
  const id = useId();
  const full = chosen.length >= MAX_INTERESTS;
  return (
    <fieldset className="interests-chooser" aria-describedby={`${id}-help`} disabled={disabled}>
      <legend>Your interests</legend>
      <p id={`${id}-help`} className="field-help">
        Used to suggest saved offers and choose unpaid discoveries. Paid campaigns still follow availability. Leave
        everything unselected to keep the usual mix.
      </p>
      {full && <p className="field-help interests-limit">You can choose up to 20 interests.</p>}
      {categories.map((category) => {
        const checked = chosen.includes(category.id);
        return (
          <Checkbox
            key={category.id}
            checked={checked}
            disabled={!checked && full}
            onChange={() => change(checked ? chosen.filter((entry) => entry !== category.id) : [...chosen, category.id])}
          >
            {category.label}
          </Checkbox>
        );
      })}
    </fieldset>
  );
}
