// Fixed when the pages are built (page-settings.ts at the workspace root).
declare const __ORVANE_VERSION__: string;
declare const __ORVANE_WEB_DOMAIN__: string;
declare const __ORVANE_HOSTED_DOMAIN__: string;
