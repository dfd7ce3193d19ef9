import { describe, expect, it } from "vitest";
import { RevocationQueue, type QueuedRevocation } from "./revocation-queue";

const entry = (n: number): QueuedRevocation => ({
  configuration: { url: "https://abcd1234.backend.example.test", key: "sb_publishable_xyz" },
  session: { accessToken: `a${n}`, refreshToken: `r${n}`, subject: "user-1", sessionId: `s${n}` },
});
const ids = (queue: RevocationQueue) => queue.list().map((e) => e.session.sessionId);

describe("revocation queue", () => {
  it.each<[number, string[]]>([
    [1, ["s1"]],
    [4, ["s1", "s2", "s3", "s4"]],
    [5, ["s2", "s3", "s4", "s5"]],
    [7, ["s4", "s5", "s6", "s7"]],
  ])("after %i unconfirmed sign-outs holds the newest four", (count, expected) => {
    const queue = new RevocationQueue();
    for (let n = 1; n <= count; n += 1) queue.add(entry(n));
    expect(ids(queue)).toEqual(expected);
  });

  it("removes a confirmed entry while its listing is walked", () => {
    const queue = new RevocationQueue();
    [1, 2, 3].forEach((n) => queue.add(entry(n)));
    for (const queued of queue.list()) if (queued.session.sessionId !== "s2") queue.remove(queued);
    expect(ids(queue)).toEqual(["s2"]);
    expect(queue.size).toBe(1);
  });
});
