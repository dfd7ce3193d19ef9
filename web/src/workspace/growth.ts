// The signed-in account's setup preferences as the views see them.
import type { GrowthProfile } from "../client/growth";

export type GrowthStatus = "loading" | "ready" | "failed" | "unsupported";

export interface Growth {
  status: GrowthStatus;
  profile: GrowthProfile | null;
  /** The sign-in epoch the profile was read under. */
  epoch: number;
  update(patch: Partial<GrowthProfile>): Promise<GrowthProfile>;
  retry(): void;
}
