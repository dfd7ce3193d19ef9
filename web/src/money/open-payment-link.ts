// Opens a payment page the person confirmed: natively in the application, through the page's
// registry (once, without opener or referrer) in a browser.
import { desktop } from "../bridge/bridge";
import * as commands from "../client/commands";
import { allowedHosts, checkPaymentLink, paymentLinks, PROVIDER_HOSTS } from "./payment-links";

export async function openPaymentLink(address: string): Promise<void> {
  checkPaymentLink(address, allowedHosts(PROVIDER_HOSTS));
  if (desktop) {
    await commands.openPaymentLink(address);
    return;
  }
  paymentLinks.consume(address);
  window.open(address, "_blank", "noopener,noreferrer");
}
