// Types of totp.mjs for the workspace's tests.

/** Seconds of one code step: a code already accepted is good again only in a later step. */
export const kStepSeconds: number;
