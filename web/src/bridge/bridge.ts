// The page side of the native bridge (see docs/bridge.md): commands go to the WebKit script
// message handler "orvane" with the per-process key, replies come back as {ok} or {error};
// native code calls back into the page through window.__orvane.callback(id, message).
import { toCommandError } from "./reason-text";

interface InjectedBridge {
  readonly desktop: boolean;
  readonly key: string;
}

type Reply = { ok: unknown } | { error: unknown };

interface MessageHandler {
  postMessage(message: { key: string; command: string; args: Record<string, unknown> }): Promise<Reply>;
}

interface PageCallbacks {
  callback(id: number, message: unknown): void;
}

declare global {
  interface Window {
    __ORVANE_BRIDGE__?: InjectedBridge;
    __orvane?: PageCallbacks;
    webkit?: { messageHandlers?: Record<string, MessageHandler | undefined> };
  }
}

const injected = window.__ORVANE_BRIDGE__;

/** True when the native shell marked this page as running inside the application. */
export const desktop = injected?.desktop === true;

const callbacks = new Map<number, { run: (message: unknown) => void; once: boolean }>();
let nextCallbackId = 1;

if (!window.__orvane) {
  Object.defineProperty(window, "__orvane", {
    value: Object.freeze({
      callback(id: number, message: unknown) {
        const entry = callbacks.get(id);
        if (!entry) return;
        if (entry.once) callbacks.delete(id);
        entry.run(message);
      },
    }),
  });
}

/** Registers a function native code may call by id. */
export function registerCallback(run: (message: unknown) => void, once = false): number {
  const id = nextCallbackId++;
  callbacks.set(id, { run, once });
  return id;
}

export function unregisterCallback(id: number): void {
  callbacks.delete(id);
}

/** A stream of messages from one native command back to the page (update progress). */
export class Channel<T> {
  readonly id: number;
  constructor(onMessage: (message: T) => void) {
    this.id = registerCallback((message) => onMessage(message as T));
  }
  close(): void {
    unregisterCallback(this.id);
  }
  toJSON(): { channel: number } {
    return { channel: this.id };
  }
}

function serialisable(args: Record<string, unknown>): Record<string, unknown> {
  return JSON.parse(JSON.stringify(args)) as Record<string, unknown>;
}

/** Calls a native command; rejects with a `CommandError` whose message is the error text. */
export async function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const handler = window.webkit?.messageHandlers?.orvane;
  if (!injected || !handler) throw toCommandError("The orvane app is needed for this action.");
  let reply: Reply;
  try {
    reply = await handler.postMessage({ key: injected.key, command, args: serialisable(args) });
  } catch (reason) {
    throw toCommandError(reason);
  }
  if (reply !== null && typeof reply === "object" && "error" in reply) throw toCommandError(reply.error);
  if (reply !== null && typeof reply === "object" && "ok" in reply) return reply.ok as T;
  throw toCommandError("The operation could not be completed.");
}

interface EventMessage<T> {
  event: string;
  id: number;
  payload: T;
}

/** Listens to a native event; resolves with the function that stops listening. */
export async function listen<T>(event: string, handler: (payload: T) => void): Promise<() => Promise<void>> {
  const handlerId = registerCallback((message) => handler((message as EventMessage<T>).payload));
  let eventId: number;
  try {
    eventId = await invoke<number>("plugin:event|listen", { event, target: { kind: "Any" }, handler: handlerId });
  } catch (error) {
    unregisterCallback(handlerId);
    throw error;
  }
  return async () => {
    unregisterCallback(handlerId);
    await invoke("plugin:event|unlisten", { event, eventId });
  };
}
