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
