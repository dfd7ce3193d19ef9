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
/** True in the browser build (vite.browser.config.ts): the pages run on a web host, without the application. */
declare const __ORVANE_BROWSER__: boolean;
/** The browser build's backend origin and publishable key, checked when built; both empty in the desktop build. */
declare const __ORVANE_BACKEND__: { url: string; key: string };
