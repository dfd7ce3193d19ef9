// Fixed when the pages are built (page-settings.ts at the workspace root).
declare const __ORVANE_VERSION__: string;
declare const __ORVANE_WEB_DOMAIN__: string;
declare const __ORVANE_HOSTED_DOMAIN__: string;
declare const __ORVANE_PROVIDER_HOSTS__: {
  whop: string;
  whopSandbox: string;
  stripeCheckout: string;
  stripeConnect: string;
};
/** True only in the pages built for a web host; the application's pages leave the browser side out. */
declare const __ORVANE_BROWSER__: boolean;
/** The backend a web-hosted build talks to directly; empty in the application's pages. */
declare const __ORVANE_BACKEND_URL__: string;
declare const __ORVANE_BACKEND_KEY__: string;
