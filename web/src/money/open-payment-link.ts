// Opens a payment page the person confirmed, after the address check: natively in the application,
// through the page's registry (once, without opener or referrer) in a browser.
import * as commands from "../client/commands";
import { allowedHosts, checkPaymentLink, PROVIDER_HOSTS } from "./payment-links";

export async function openPaymentLink(address: string): Promise<void> {
  checkPaymentLink(address, allowedHosts(PROVIDER_HOSTS));
  await commands.openPaymentLink(address);
}
