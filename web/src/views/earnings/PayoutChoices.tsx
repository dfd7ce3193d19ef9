// "Choose how you get paid": payout set-up with Stripe (by country) or with Whop. Every set-up
// page opens through the external-link dialog; the account summary is read again afterwards.
import type { Workspace } from "../../workspace/workspace";
import { api } from "../../client/api";
import { Button, Field, Heading, Panel, Select, Text } from "../../design";
import type { AccountMoney } from "../../money/account-money";
import { payoutPage } from "./payout-links";

const regions = new Intl.DisplayNames(["en"], { type: "region" });

function regionName(code: string): string {
  try {
    return regions.of(code) ?? code;
  } catch {
    return code;
  }
}

function stripeStatus(account: AccountMoney): string {
  if (account.payoutAccount?.ready) return "Your payout account is ready.";
  if (account.payoutSetup?.needsReview) return "Payout setup needs a service check. Your earnings remain in your account.";
  if (account.payoutAccount?.checking) {
    return "We are checking your payout account with Stripe. Your earnings remain in your account while this completes.";
  }
  if (account.payoutAccount) return "Complete any remaining details in Stripe, then refresh your account status.";
  if (account.payoutSetup) return "Your payout setup has started. Continue with the same country to finish.";
  return "Set up identity verification and bank details with Stripe.";
}

function whopStatus(account: AccountMoney): string {
  const whop = account.whopAccount;
  if (whop?.ready) return "Your Whop account is ready.";
  if (whop?.needsReview) return "Your setup needs a service check before continuing.";
  if (whop?.linked) return "Complete verification in Whop, then refresh your account.";
  return "Complete identity verification and manage bank or other payout details securely in Whop.";
}

export function PayoutChoices({ workspace, account }: { workspace: Workspace; account: AccountMoney }) {
  const { me, busy, loading, work, refresh, setReload, setExternal, country, setCountry } = workspace;
  const signedIn = me !== null;
  const started = account.payoutAccount !== null || account.payoutSetup !== null;
  const countries = [
    ...new Set([...account.countries, account.payoutAccount?.country, account.payoutSetup?.country].filter((c): c is string => !!c)),
  ];
  const afterwards = () => refresh().catch(() => undefined);
  const setUp = (payload: Record<string, unknown>) =>
    work(async () => {
      try {
        setExternal(await payoutPage(payload));
      } finally {
        await afterwards();
      }
    });
  const refreshAccount = (payload?: Record<string, unknown>) =>
    work(async () => {
      if (payload || account.payoutAccount) await api("payout_refresh", payload ?? {});
      await afterwards();
      setReload((count) => count + 1);
    });
  const whop = account.whop;
  const whopUsable = whop.enabled && whop.payouts;

  return (
    <section className="payout-choices" aria-label="Choose how you get paid">
      <Heading level={2}>Choose how you get paid</Heading>
      <Text>You can add the other option later. orvane never stores your bank details or identity documents.</Text>
      <div className="payout-panels">
        <Panel aria-label="Set up payouts with Stripe">
          <Heading level={3}>Set up payouts with Stripe</Heading>
          <Text role="status">{stripeStatus(account)}</Text>
          <Field
            label="Payout country"
            help={started ? undefined : "Choose the country where you live. It is fixed when payout setup starts."}
          >
            <Select
              value={country}
              disabled={busy || !account.stripe.payouts || started}
              onChange={(event) => setCountry(event.currentTarget.value)}
            >
              {countries.length === 0 ? (
                <option value="">No countries available yet</option>
              ) : (
                countries.map((code) => (
                  <option key={code} value={code}>
                    {regionName(code)}
                  </option>
                ))
              )}
            </Select>
          </Field>
          {!account.stripe.payouts && (
            <Text>
              {signedIn
                ? (account.payoutReason ?? "Payout setup is temporarily unavailable. Contact Support.")
                : "Sign in to set up your payout account."}
            </Text>
          )}
          <div className="payout-actions">
            <Button
              variant="primary"
              disabled={!account.stripe.payouts || country === "" || busy || account.payoutSetup?.needsReview === true}
              onClick={() => void setUp({ country })}
            >
              {started ? "Continue payout setup ↗" : "Set up payouts ↗"}
            </Button>
            <Button disabled={!signedIn || busy || loading} onClick={() => void refreshAccount()}>
              Refresh earnings and account
            </Button>
          </div>
        </Panel>
        <Panel aria-label="Set up payouts with Whop">
          <Heading level={3}>Set up payouts with Whop</Heading>
          <Text>Add earnings to your Whop balance, then choose your payout method there.</Text>
          <Text>Available countries and payout methods depend on your Whop account. Whop payout fees vary by region.</Text>
          {whop.enabled && <Text role="status">{whopStatus(account)}</Text>}
          {!whopUsable && (
            <Text>
              {whop.enabled ? "Whop payout setup is not enabled for this environment yet." : "Whop payments and payouts are not available yet."}
            </Text>
          )}
          <div className="payout-actions">
            <Button
              variant="primary"
              disabled={!whopUsable || busy || account.whopAccount?.needsReview === true}
              onClick={() => void setUp({ provider: "whop" })}
            >
              {!whop.enabled ? "Coming soon" : account.whopAccount?.linked ? "Open Whop payout portal ↗" : "Set up with Whop ↗"}
            </Button>
            {whop.enabled && (
              <Button disabled={busy || loading || !account.whopAccount?.linked} onClick={() => void refreshAccount({ provider: "whop" })}>
                Refresh Whop account
              </Button>
            )}
          </div>
        </Panel>
      </div>
    </section>
  );
}
