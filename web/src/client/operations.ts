// The operations the pages ask of where they run, as one table under the command wrappers. Inside
// the application each is a native command (desktop-operations.ts); browser mode backs the same
// table with direct requests (browser/browser-operations.ts). The table is chosen once, when the
// page loads; the application's own pages are built without the browser side at all.
import { desktop } from "../bridge/bridge";
import { pageBrowserOperations } from "../browser/browser-operations";
import { paymentLinks } from "../money/payment-links";
import { desktopOperations } from "./desktop-operations";
import type { Operations } from "./operation-table";

/** The pages built for a web host, opened outside the application. */
export const browserMode = __ORVANE_BROWSER__ && !desktop;

export const operations: Operations = browserMode ? /* @__PURE__ */ pageBrowserOperations(paymentLinks) : desktopOperations;
