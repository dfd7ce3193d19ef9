// The advertiser features flag: on only while `growth_advertiser_status` answers version 1 with
// every feature on for the signed-in account; off while loading, after any failure and for any
// other answer. It is read again for each account and each `reload`.
import { useEffect, useState } from "react";
import { api } from "../client/api";
import { isRecord } from "../client/records";
import { useSignInEpoch } from "../client/state";

export function advertiserFeaturesOn(reply: unknown): boolean {
  return (
    isRecord(reply) &&
    reply.version === 1 &&
    reply.paid_continuation === true &&
    reply.offer_perks === true &&
    reply.outcome_reports === true
  );
}

export function useAdvertiserFeatures(userId: string | null, reload: number): boolean {
  const epoch = useSignInEpoch();
  const [on, setOn] = useState(false);
  useEffect(() => {
    setOn(false);
    if (userId === null) return;
    let current = true;
    api("growth_advertiser_status").then(
      (reply) => current && setOn(advertiserFeaturesOn(reply)),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [userId, reload, epoch]);
  return on;
}
