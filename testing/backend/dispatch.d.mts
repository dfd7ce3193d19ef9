// Types of dispatch.mjs for the workspace's tests, which carry its outcomes in-process.

export interface StandInRequest {
  method: string;
  path: string;
  query: URLSearchParams;
  /** Lower-case header names. */
  headers: Record<string, string | undefined>;
  raw: Buffer;
  json: unknown;
  reused: boolean;
  signal?: AbortSignal;
}

export interface StandInReply {
  kind: "reply";
  status: number;
  body?: unknown;
  raw?: Buffer;
  contentType?: string;
  headers?: Record<string, string>;
  contentLength?: number | "none";
}

export type StandInOutcome = StandInReply | { kind: "drop" } | { kind: "hang"; dropped: Promise<void> };

export interface DispatchContext {
  origin: string;
  pagesOrigin?: string;
  publishableKey?: string;
}

export const kDefaultPublishableKey: string;

export function dispatch(request: StandInRequest, context: DispatchContext): Promise<StandInOutcome>;

export function parseJsonBody(raw: Buffer, contentType: string | undefined): { json: unknown; reply?: undefined } | { json?: undefined; reply: StandInReply };

export function replyBytes(reply: StandInReply): {
  status: number;
  headers: Record<string, string | number>;
  bytes: Buffer;
  cut: boolean;
};

export function dropHung(): void;
