// The test hosts of the browser-mode files: where the pages are served and the backend they use.
import { HOSTED_DOMAIN } from "../csp";

export const PAGES_ORIGIN = "https://app.orvane.test";
export const BACKEND_URL = `https://standin.${HOSTED_DOMAIN}`;
export const PUBLISHABLE_KEY = "sb_publishable_orvane-stand-in";
