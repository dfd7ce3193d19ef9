// A field that picks one of the person's authenticators by its name.
import { Field, Select } from "../design";
import type { Factor } from "./factor-operations";

interface FactorSelectProps {
  label: string;
  /** The select's own accessible name, where it differs from the field's label. */
  selectLabel?: string;
  factors: readonly Factor[];
  value: string;
  change(factorId: string): void;
}

export function FactorSelect({ label, selectLabel, factors, value, change }: FactorSelectProps) {
  return (
    <Field label={label}>
      <Select aria-label={selectLabel} value={value} onChange={(event) => change(event.target.value)}>
        {factors.map((factor) => (
          <option key={factor.id} value={factor.id}>
            {factor.friendly_name ?? "Authenticator app"}
          </option>
        ))}
      </Select>
    </Field>
  );
}
