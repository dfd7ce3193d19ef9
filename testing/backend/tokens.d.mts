// Types of tokens.mjs for the workspace's tests, which read the stand-in's accounts.

export interface StandInAccount {
  id: string;
  email: string;
  factors: Array<{ id: string; friendly_name: string | null; factor_type: string; status: string }>;
}

/** The account of `user_id`, or undefined. */
export function findAccount(userId: string): StandInAccount | undefined;
