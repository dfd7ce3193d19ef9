// Checks the backend URL and key built into the pages before any client is made from them.
import { tokenClaims, textClaim } from "./token-claims";

export const HOSTED_URL_REQUIRED = "Use a hosted Supabase project URL.";
export const PUBLIC_KEY_REQUIRED = "Use this project’s public publishable key, never a server secret.";

const PUBLISHABLE_PREFIX = "sb_publishable_";
const LABEL = /^[a-z0-9-]+$/;

export interface BackendConfig {
  url: string;
  key: string;
}

function hostedProjectRef(text: string, hostedDomain: string): string {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    throw new Error(HOSTED_URL_REQUIRED);
  }
  // Comparing with the origin refuses a user name, password, port (even the default one), path, query or fragment,
  // including the empty ones the parser would drop.
  const plain = url.protocol === "https:" && url.port === "" && (text === url.origin || text === url.origin + "/");
  const [label, ...rest] = url.hostname.split(".");
  if (!plain || !LABEL.test(label) || rest.join(".") !== hostedDomain.toLowerCase()) throw new Error(HOSTED_URL_REQUIRED);
  return label;
}

function checkKey(key: string, projectRef: string): void {
  if (key.startsWith(PUBLISHABLE_PREFIX)) return;
  const claims = tokenClaims(key);
  if (textClaim(claims, "role") !== "anon" || textClaim(claims, "ref") !== projectRef) throw new Error(PUBLIC_KEY_REQUIRED);
}

/** The URL's origin and the key, or an empty pair when neither is set; throws the person-facing text otherwise. */
export function checkBackendConfig(url: string, key: string, hostedDomain: string = __ORVANE_HOSTED_DOMAIN__): BackendConfig {
  if (url === "" && key === "") return { url: "", key: "" };
  const projectRef = hostedProjectRef(url, hostedDomain);
  checkKey(key, projectRef);
  return { url: new URL(url).origin, key };
}
