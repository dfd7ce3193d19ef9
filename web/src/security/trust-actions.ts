// The trust actions of the set-up protocol. Each step carries a request id so that it can be
// replayed after an ambiguous outcome; the same id always gets the first outcome.
import { CommandError } from "../bridge/reason-text";
import { api } from "../client/api";
import { isRecord } from "../client/records";
import {
  isLowerUuid,
  isTrustTime,
  readFactorTrust,
  readSecurityStatus,
  STATUS_INVALID,
  type FactorTrust,
  type SecurityStatus,
  type SetupMode,
} from "./trust-record";

export interface Authorization {
  authorization_id: string;
  mode: SetupMode;
  expires_at: string;
}

export const newRequestId = (): string => crypto.randomUUID();

function checkIds(...ids: string[]): void {
  if (!ids.every(isLowerUuid)) throw new CommandError(STATUS_INVALID);
}

function invalidUnless(condition: boolean): asserts condition {
  if (!condition) throw new CommandError(STATUS_INVALID);
}

const isMode = (value: unknown): value is SetupMode => value === "first_setup" || value === "backup";

export async function readStatus(): Promise<SecurityStatus> {
  return readSecurityStatus(await api("security_status"), Date.now());
}

export async function beginTrust(requestId: string): Promise<Authorization> {
  checkIds(requestId);
  const reply = await api("mfa_trust_begin", { request_id: requestId });
  invalidUnless(isRecord(reply) && isLowerUuid(reply.authorization_id) && isMode(reply.mode) && isTrustTime(reply.expires_at));
  return { authorization_id: reply.authorization_id, mode: reply.mode, expires_at: reply.expires_at };
}

export async function bindTrust(requestId: string, authorizationId: string, factorId: string): Promise<{ factor_id: string; expires_at: string }> {
  checkIds(requestId, authorizationId, factorId);
  const reply = await api("mfa_trust_bind", { request_id: requestId, authorization_id: authorizationId, factor_id: factorId });
  invalidUnless(isRecord(reply) && reply.bound === true && isLowerUuid(reply.factor_id) && isTrustTime(reply.expires_at));
  return { factor_id: reply.factor_id, expires_at: reply.expires_at };
}

export async function commitTrust(
  requestId: string,
  authorizationId: string,
): Promise<{ factor_id: string; trusted_at: string; source: SetupMode }> {
  checkIds(requestId, authorizationId);
  const reply = await api("mfa_trust_commit", { request_id: requestId, authorization_id: authorizationId });
  invalidUnless(isRecord(reply) && reply.trusted === true && isMode(reply.source));
  invalidUnless(isLowerUuid(reply.factor_id) && isTrustTime(reply.trusted_at));
  return { factor_id: reply.factor_id, trusted_at: reply.trusted_at, source: reply.source };
}

export async function trustStatus(requestId: string, authorizationId?: string): Promise<FactorTrust> {
  checkIds(requestId, ...(authorizationId === undefined ? [] : [authorizationId]));
  const payload = authorizationId === undefined ? { request_id: requestId } : { request_id: requestId, authorization_id: authorizationId };
  return readFactorTrust(await api("mfa_trust_status", payload));
}

export async function cancelTrust(requestId: string, authorizationId: string): Promise<string> {
  checkIds(requestId, authorizationId);
  const reply = await api("mfa_trust_cancel", { request_id: requestId, authorization_id: authorizationId });
  invalidUnless(isRecord(reply) && reply.cancelled === true && isTrustTime(reply.cancelled_at));
  return reply.cancelled_at;
}
