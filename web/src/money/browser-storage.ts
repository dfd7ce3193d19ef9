// The page's local storage for the money journals. It is reached on every call, so that a
// storage the browser refuses fails inside the journal's own checks.
import type { JournalStorage } from "./payment-journal";

export const browserStorage: JournalStorage = {
  getItem: (key) => window.localStorage.getItem(key),
  setItem: (key, value) => window.localStorage.setItem(key, value),
  removeItem: (key) => window.localStorage.removeItem(key),
};
