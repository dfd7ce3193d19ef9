import { describe, expect, it } from "vitest";
import { MemoryStorage } from "../testing/memory-storage";
import { RevocationQueue, REVOCATIONS_KEY, type QueuedRevocation } from "./revocation-queue";

const entry = (n: number): QueuedRevocation => ({
  configuration: { url: "https://abcd1234.backend.example.test", key: "sb_publishable_xyz" },
  session: { accessToken: `a${n}`, refreshToken: `r${n}`, subject: "user-1", sessionId: `s${n}` },
});
const ids = (queue: RevocationQueue) => queue.list().map((e) => e.session.sessionId);

/** Each entry begun and left unconfirmed, as a sign-out the server did not answer. */
function unconfirmed(queue: RevocationQueue, entries: QueuedRevocation[]): void {
  for (const queued of entries) {
    queue.begin(queued);
    queue.settle(queued, false);
  }
}

describe("revocation queue", () => {
  it.each<[number, string[]]>([
    [1, ["s1"]],
    [4, ["s1", "s2", "s3", "s4"]],
    [5, ["s2", "s3", "s4", "s5"]],
    [7, ["s4", "s5", "s6", "s7"]],
  ])("after %i unconfirmed sign-outs holds the newest four", (count, expected) => {
    const queue = new RevocationQueue(new MemoryStorage());
    unconfirmed(queue, Array.from({ length: count }, (_, n) => entry(n + 1)));
    expect(ids(queue)).toEqual(expected);
  });

  it("removes a confirmed entry while its listing is walked", () => {
    const queue = new RevocationQueue(new MemoryStorage());
    unconfirmed(queue, [1, 2, 3].map(entry));
    for (const queued of queue.list()) queue.settle(queued, queued.session.sessionId === "s2" ? false : true);
    expect(ids(queue)).toEqual(["s2"]);
    expect(queue.size).toBe(1);
  });

  it("drops none of four queued for a revocation that is confirmed", () => {
    const queue = new RevocationQueue(new MemoryStorage());
    unconfirmed(queue, [1, 2, 3, 4].map(entry));
    const fifth = entry(5);
    queue.begin(fifth);
    queue.settle(fifth, true);
    expect(ids(queue)).toEqual(["s1", "s2", "s3", "s4"]);
  });
});

describe("the revocation queue across page loads", () => {
  it("keeps a revocation from its start, with the tokens a failed attempt rotated, until it is confirmed", () => {
    const storage = new MemoryStorage();
    const queue = new RevocationQueue(storage);
    const first = entry(1);
    queue.begin(first);
    // Left while under way (a reload, the sign-in service): the next load has it as unconfirmed.
    expect(ids(new RevocationQueue(storage))).toEqual(["s1"]);

    first.session.refreshToken = "r1-next";
    queue.settle(first, false);
    const reloaded = new RevocationQueue(storage);
    expect(reloaded.list()).toEqual([{ ...entry(1), session: { ...entry(1).session, refreshToken: "r1-next" } }]);

    reloaded.settle(reloaded.list()[0], true);
    expect(storage.items.has(REVOCATIONS_KEY)).toBe(false);
    expect(new RevocationQueue(storage).size).toBe(0);
  });

  it("takes over the newest four of what an earlier load kept, four queued and one under way", () => {
    const storage = new MemoryStorage();
    const queue = new RevocationQueue(storage);
    unconfirmed(queue, [1, 2, 3, 4].map(entry));
    queue.begin(entry(5));
    expect(ids(new RevocationQueue(storage))).toEqual(["s2", "s3", "s4", "s5"]);
  });

  it.each<[string, string]>([
    ["not JSON", "{"],
    ["no list", JSON.stringify({ entries: [] })],
  ])("starts empty over a stored value that is %s", (_name, stored) => {
    const storage = new MemoryStorage();
    storage.setItem(REVOCATIONS_KEY, stored);
    expect(new RevocationQueue(storage).size).toBe(0);
  });

  it("leaves out entries of the wrong shape and keeps the readable ones", () => {
    const storage = new MemoryStorage();
    const { session, configuration } = entry(1);
    storage.setItem(REVOCATIONS_KEY, JSON.stringify([
      null,
      { configuration, session: { ...session, refreshToken: "" } },
      { configuration: { url: configuration.url }, session },
      { configuration, session: { ...session, subject: 7 } },
      { configuration, session: { ...session, subject: null, sessionId: null } },
    ]));
    expect(new RevocationQueue(storage).list()).toEqual([{ configuration, session: { ...session, subject: null, sessionId: null } }]);
  });
});
