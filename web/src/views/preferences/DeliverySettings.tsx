// The delivery preferences of this Mac: each control shows the saved record and saves a one-field
// patch through `change`.
import type { Workspace } from "../../workspace/workspace";
import type { Preferences } from "../../client/types";
import { Select, Setting, ToggleSetting } from "../../design";

const INTERVALS = [1, 2, 3, 4, 5];
const HOURS = Array.from({ length: 24 }, (_, hour) => hour);
const hourText = (hour: number) => `${String(hour).padStart(2, "0")}:00`;

export function DeliverySettings({ workspace, preferences }: { workspace: Workspace; preferences: Preferences }) {
  const { busy, work, change } = workspace;
  const save = (patch: Partial<Preferences>) => void work(() => change(patch));

  return (
    <>
      <Setting title="Display style" description="Menu bar is the default. Cards appear at the top right without taking keyboard focus.">
        <Select
          aria-label="Display style"
          value={preferences.mode}
          disabled={busy}
          onChange={(event) => save({ mode: event.target.value as Preferences["mode"] })}
        >
          <option value="menu">Menu bar</option>
          <option value="card">Notification card</option>
        </Select>
      </Setting>
      <Setting title="Ad frequency" description="Choose the shortest time between sponsored placements shown on this computer.">
        <Select
          aria-label="Ad frequency"
          value={preferences.display_interval_minutes}
          disabled={busy}
          onChange={(event) => save({ display_interval_minutes: Number(event.target.value) })}
        >
          {INTERVALS.map((minutes) => (
            <option key={minutes} value={minutes}>
              {`Every ${minutes} ${minutes === 1 ? "minute" : "minutes"}`}
            </option>
          ))}
        </Select>
      </Setting>
      {preferences.mode === "card" && (
        <ToggleSetting
          title="Notification sound"
          text="Play a soft sound when a notification card arrives."
          checked={preferences.sound}
          disabled={busy}
          change={(sound) => save({ sound })}
        />
      )}
      <ToggleSetting
        title="Use quiet hours"
        text="Keep sponsored placements off your screen during the selected quiet hours."
        checked={preferences.quiet}
        disabled={busy}
        change={(quiet) => save({ quiet })}
      />
      <Setting title="Quiet hours" description="Local time. The schedule applies only while Use quiet hours is on.">
        <div className="quiet-hours">
          <Select
            aria-label="Quiet hours start"
            value={preferences.quiet_start}
            disabled={busy}
            onChange={(event) => save({ quiet_start: Number(event.target.value) })}
          >
            {HOURS.map((hour) => (
              <option key={hour} value={hour}>
                {hourText(hour)}
              </option>
            ))}
          </Select>
          <span>to</span>
          <Select
            aria-label="Quiet hours end"
            value={preferences.quiet_end}
            disabled={busy}
            onChange={(event) => save({ quiet_end: Number(event.target.value) })}
          >
            {HOURS.map((hour) => (
              <option key={hour} value={hour}>
                {hourText(hour)}
              </option>
            ))}
          </Select>
        </div>
      </Setting>
    </>
  );
}
