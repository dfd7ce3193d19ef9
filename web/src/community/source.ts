// The acquisition source sent with the measurement consent.
import { isUuid } from "../client/community";
import { reportingAllowed } from "./availability";

const MEASUREMENT = "orvane:measurement:v1";
const MEASUREMENT_SESSION = "orvane:measurement-session:v1";
const SOURCE = "orvane:measurement-source:v1";
const SOURCE_PATTERN = /^[a-z0-9][a-z0-9_-]{0,63}$/;

function measurementOn(): boolean {
  const session = sessionStorage.getItem(MEASUREMENT_SESSION);
  return reportingAllowed() && sessionStorage.getItem(MEASUREMENT) === "true" && isUuid(session) && session[14] === "4";
}

export function acquisitionSource(search: string = location.search): string {
  try {
    const query = new URLSearchParams(search);
    const on = measurementOn();
    const given = [query.get("source"), query.get("utm_source")].find((value) => value !== null && SOURCE_PATTERN.test(value));
    if (given) {
      if (on) sessionStorage.setItem(SOURCE, given);
      return given;
    }
    const stored = on ? sessionStorage.getItem(SOURCE) : null;
    return stored !== null && SOURCE_PATTERN.test(stored) ? stored : "direct";
  } catch {
    return "direct";
  }
}
