// Node's BroadcastChannel, which is one per process as a browser's is one per origin, with every
// channel the pages open recorded under its owner (whatever `owner()` names when it is opened) and
// every session it hears: a message that carries tokens and reaches a channel is one that another
// client posted, since a channel never hears its own.
export interface HeardSession {
  channel: string;
  /** Who opened the channel that heard it, and who opened the one that posted it. */
  listener: string;
  poster: string;
  event: string;
}

export interface RecordedChannels {
  /** What the channels heard since the last `reset`. */
  readonly heard: HeardSession[];
  /** Closes every channel opened so far and forgets what was heard. */
  reset(): void;
  /** Puts Node's own class back. */
  restore(): void;
}

const tokensOf = (data: unknown): string | null => {
  const session = (data as { session?: { access_token?: unknown } } | null)?.session;
  return typeof session?.access_token === "string" ? session.access_token : null;
};

export function recordChannels(owner: () => string): RecordedChannels {
  const Native = globalThis.BroadcastChannel;
  const open = new Set<BroadcastChannel>();
  const heard: HeardSession[] = [];
  // Who posted each access token last, by channel name.
  const posters = new Map<string, string>();

  class Recorded extends Native {
    constructor(name: string) {
      super(name);
      const listener = owner();
      open.add(this);
      this.addEventListener("message", (event) => {
        const token = tokensOf((event as MessageEvent).data);
        if (token === null) return;
        const poster = posters.get(`${name} ${token}`) ?? "unknown";
        heard.push({ channel: name, listener, poster, event: String((event as MessageEvent<{ event?: unknown }>).data.event) });
      });
      const post = this.postMessage.bind(this);
      this.postMessage = (message: unknown) => {
        const token = tokensOf(message);
        if (token !== null) posters.set(`${name} ${token}`, listener);
        post(message);
      };
    }

    override close(): void {
      open.delete(this);
      super.close();
    }
  }
  globalThis.BroadcastChannel = Recorded;

  return {
    heard,
    reset() {
      for (const channel of [...open]) channel.close();
      heard.length = 0;
      posters.clear();
    },
    restore() {
      globalThis.BroadcastChannel = Native;
    },
  };
}
