// "Headline" of the create form and the edit dialog: counted and cut in code points, and saying so
// when a paste did not fit.
import { useState } from "react";
import { Field, Input } from "../../design";
import { codePoints } from "../../client/records";
import { HEADLINE_LIMIT, headlineCut } from "./creative-check";

export const HEADLINE_SHORTENED = "Your headline was shortened to fit 40 characters.";

interface HeadlineFieldProps {
  value: string;
  change: (value: string) => void;
  placeholder?: string;
  autoFocus?: boolean;
  disabled?: boolean;
}

export function HeadlineField({ value, change, placeholder, autoFocus, disabled }: HeadlineFieldProps) {
  // The headline a cut produced: the note stays while the field still holds it.
  const [shortened, setShortened] = useState<string | null>(null);
  return (
    <Field
      label="Headline"
      note={`${codePoints(value)}/${HEADLINE_LIMIT}`}
      help={shortened !== null && shortened === value ? HEADLINE_SHORTENED : undefined}
    >
      <Input
        autoFocus={autoFocus}
        disabled={disabled}
        maxLength={80}
        placeholder={placeholder}
        value={value}
        onChange={(event) => {
          const typed = event.target.value;
          const kept = headlineCut(typed);
          setShortened(kept === typed ? null : kept);
          change(kept);
        }}
      />
    </Field>
  );
}
