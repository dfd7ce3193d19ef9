// A stand-in for the native half of the bridge (docs/bridge.md), installed before page scripts.
// It is one self-contained function so that the browser tests can hand it to addInitScript and
// the unit tests can call it directly: it must not use imports or outer variables.

export type MockReply = { ok: unknown } | { error: unknown };

export interface MockCall {
  command: string;
  args: Record<string, unknown>;
  key: string;
}

export type CommandHandler = (command: string, args: Record<string, unknown>) => MockReply | Promise<MockReply> | undefined;

export interface MockBridgeControl {
  /** Every command received, in order. */
  calls(): MockCall[];
  /** Replaces the reply of a command, or of one backend action with "api_call:" + action. */
  reply(target: string, reply: MockReply): void;
  /** Gives a target its usual reply back. */
  restore(target: string): void;
  /** Keeps the next calls of a target waiting until `release`. */
  hold(target: string): void;
  /** Answers every held call of a target (with `reply`, else its usual reply). */
  release(target: string, reply?: MockReply): number;
  /** Answers the oldest held call of a target and keeps holding; false when none waits. */
  releaseOldest(target: string, reply?: MockReply): boolean;
  /**
   * Sends every command (but the event plug-in's) to `handler` first, which answers it or gives
   * undefined for the usual reply; null removes it. Holding still applies before it.
   */
  route(handler: CommandHandler | null): void;
  /** Sends a native event to every listener of it. */
  emit(event: string, payload: unknown): void;
  /** Messages sent to the progress channel of the running update installation. */
  progress: unknown[];
  /** Sends one message to the progress channel of the latest update installation. */
  sendProgress(message: unknown): void;
}

declare global {
  interface Window {
    __mockBridge?: MockBridgeControl;
  }
}

export function installMockBridge(overrides: Record<string, MockReply> = {}): void {
  const key = "mock-bridge-key-0123456789abcdef";
  const preferences = {
    display_interval_minutes: 1,
    enabled: false,
    mode: "menu",
    quiet: false,
    quiet_end: 8,
    quiet_start: 22,
    sound: true,
  };
  const defaults: Record<string, MockReply> = {
    app_info: {
      ok: {
        configured: true,
        developer_build: false,
        device_id: "7b0c1f4e-8d2a-4c55-9a1e-3f6b2d9c0a11",
        endpoint_environment: "production",
        os_support: {
          macos_version: "26.6.2",
          message: "",
          minimum_required: "26.6.2",
          status: "supported",
          supported: true,
        },
        platform: "macos",
        preferences,
        production_configured: false,
        restoring_delivery: false,
        supabase_key: "publishable-test-key",
        supabase_url: "https://project.example.test",
      },
    },
    api_call: { ok: {} },
    preferences_set: { ok: preferences },
    sign_out: { ok: "confirmed" },
    retry_sign_out: { ok: "nothing_to_revoke" },
    session_set: { ok: null },
    google_sign_in: { ok: null },
    google_cancel: { ok: null },
    mfa_list: { ok: { factors: [] } },
    mfa_enroll: { ok: { id: "factor-1", totp: { qr_code: "", secret: "", uri: "" } } },
    mfa_challenge: { ok: { id: "challenge-1" } },
    mfa_verify: { ok: null },
    mfa_unenroll: { ok: null },
    mfa_retry_persistence: { ok: null },
    reset_device: { ok: null },
    save_account_export: { ok: true },
    open_browser: { ok: null },
    take_offer_request: { ok: null },
    software_update_info: { ok: { enabled: true, version: "0.1.6" } },
    software_update_check: { ok: null },
    software_update_install: { ok: null },
    diagnostics_get: { error: "Delivery diagnostics are available in the development app only." },
    test_delivery_start: { error: "Test delivery is available in the development app only." },
    test_delivery_stop: { ok: "Test rotation stopped." },
    developer_environment_set: { error: "Endpoint switching is available in developer builds only." },
  };
  const replies: Record<string, MockReply> = { ...defaults, ...overrides };
  const calls: MockCall[] = [];
  const held = new Map<string, Array<(reply?: MockReply) => void>>();
  const holding = new Set<string>();
  const listeners = new Map<number, { event: string; handler: number }>();
  let nextEventId = 1;
  let installChannel: number | null = null;
  let router: CommandHandler | null = null;
  const control: MockBridgeControl = {
    calls: () => calls.map((call) => ({ ...call, args: JSON.parse(JSON.stringify(call.args)) })),
    reply(target, reply) {
      replies[target] = reply;
    },
    restore(target) {
      if (target in defaults) replies[target] = defaults[target];
      else delete replies[target];
    },
    hold(target) {
      holding.add(target);
    },
    release(target, reply) {
      holding.delete(target);
      const waiting = held.get(target) ?? [];
      held.delete(target);
      for (const answer of waiting) answer(reply);
      return waiting.length;
    },
    releaseOldest(target, reply) {
      const answer = held.get(target)?.shift();
      answer?.(reply);
      return answer !== undefined;
    },
    route(handler) {
      router = handler;
    },
    emit(event, payload) {
      for (const [id, listener] of listeners) {
        if (listener.event === event) window.__orvane?.callback(listener.handler, { event, id, payload });
      }
    },
    progress: [],
    sendProgress(message) {
      if (installChannel !== null) window.__orvane?.callback(installChannel, message);
    },
  };

  function usual(command: string, args: Record<string, unknown>): MockReply | Promise<MockReply> {
    if (router !== null && !command.startsWith("plugin:")) {
      const routed = router(command, args);
      if (routed !== undefined) return routed;
    }
    if (command === "plugin:event|listen") {
      const id = nextEventId++;
      listeners.set(id, { event: String(args.event), handler: Number(args.handler) });
      return { ok: id };
    }
    if (command === "plugin:event|unlisten") {
      listeners.delete(Number(args.eventId));
      return { ok: null };
    }
    if (command === "software_update_install") {
      const channel = (args.progress as { channel?: number } | undefined)?.channel;
      const messages = [
        { stage: "downloading", downloaded: 512, total: 1024 },
        { stage: "downloading", downloaded: 1024, total: 1024 },
        { stage: "installing" },
      ];
      for (const message of messages) {
        control.progress.push(message);
        if (typeof channel === "number") window.__orvane?.callback(channel, message);
      }
    }
    if (command === "api_call") {
      const action = `api_call:${String(args.action)}`;
      if (action in replies) return replies[action];
    }
    return replies[command] ?? { error: `Command ${command} not found` };
  }

  Object.defineProperty(window, "__ORVANE_BRIDGE__", { value: Object.freeze({ desktop: true, key }) });
  window.__mockBridge = control;
  window.webkit = {
    messageHandlers: {
      orvane: {
        postMessage(message) {
          const args = JSON.parse(JSON.stringify(message.args ?? {})) as Record<string, unknown>;
          calls.push({ command: message.command, args, key: message.key });
          if (message.command === "software_update_install") {
            installChannel = (args.progress as { channel?: number } | undefined)?.channel ?? null;
          }
          if (message.key !== key) return Promise.resolve({ error: "Untrusted window." });
          const target = message.command === "api_call" ? `api_call:${String(args.action)}` : message.command;
          const waitFor = holding.has(target) ? target : holding.has(message.command) ? message.command : null;
          if (waitFor === null) return Promise.resolve(usual(message.command, args));
          return new Promise((resolve) => {
            const queue = held.get(waitFor) ?? [];
            queue.push((reply) => resolve(reply ?? usual(message.command, args)));
            held.set(waitFor, queue);
          });
        },
      },
    },
  };
}
