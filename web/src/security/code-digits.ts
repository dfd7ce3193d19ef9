// What the code field keeps of what is typed or pasted, and the countdown line of a challenge.
export const CODE_LENGTH = 6;

export function codeDigits(input: string): string {
  return input.replace(/\D/g, "").slice(0, CODE_LENGTH);
}

/** Whole seconds from `nowMs` to `expiresAt` (epoch seconds), never below 0. */
export function secondsLeft(expiresAt: number, nowMs: number): number {
  return Math.max(0, Math.ceil(expiresAt - nowMs / 1000));
}

export function countdownText(seconds: number): string {
  const minutes = Math.floor(seconds / 60);
  return `This code request is valid for ${minutes}:${String(seconds % 60).padStart(2, "0")}.`;
}
