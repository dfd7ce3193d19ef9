// The browser-mode sign-out modules as the pages build them, handed to the test in a page at the
// pages' own origin, so that one page life can queue more revocations than the workspace ever does.
import { keepForRevocation, retrySignOutInBrowser, signOutInBrowser } from "../../../src/browser/browser-sign-out";
import { RevocationQueue } from "../../../src/browser/revocation-queue";
import { EpochSessionStorage } from "../../../src/browser/session-storage";

const modules = { EpochSessionStorage, RevocationQueue, keepForRevocation, signOutInBrowser, retrySignOutInBrowser };

export type SignOutModules = typeof modules;

(window as unknown as { signOutModules: SignOutModules }).signOutModules = modules;
