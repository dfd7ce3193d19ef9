// Generated sequences of token exchanges and "sign_out_others" calls, each answered, lost before
// the stand-in acted, lost after it acted or cut off: a client that keeps what it last read is never
// signed out by a lost reply (nothing lost), and the other session ended exactly when a call
// reached the service (exactly once).
import fc from "fast-check";
import { expect, test } from "vitest";
import { fcParams } from "./fc-params";
import { createSession, queueFault, resetStandIn, standInFetch, STAND_IN_KEY, type StandInSession } from "./stand-in";

const BASE = "https://project.example.test";

const OUTCOMES = {
  answered: null,
  lost_before: { drop: true },
  lost_after: { commit_then_drop: true },
  cut_off: { truncated: true },
} as const;
type Outcome = keyof typeof OUTCOMES;

const step = fc.record({
  request: fc.constantFrom("refresh", "sign_out_others"),
  outcome: fc.constantFrom(...(Object.keys(OUTCOMES) as Outcome[])),
});

interface Client {
  accessToken: string;
  refreshToken: string;
}

function refresh(refreshToken: string) {
  return standInFetch(`${BASE}/auth/v1/token?grant_type=refresh_token`, {
    method: "POST", headers: { apikey: STAND_IN_KEY, "Content-Type": "application/json" }, body: JSON.stringify({ refresh_token: refreshToken }),
  });
}

function signOutOthers(accessToken: string) {
  return standInFetch(`${BASE}/functions/v1/api`, {
    method: "POST", headers: { apikey: STAND_IN_KEY, Authorization: `Bearer ${accessToken}`, "Content-Type": "application/json" },
    body: JSON.stringify({ action: "sign_out_others", payload: {} }),
  });
}

// The reply's body when it came whole, else null (lost or cut off).
async function read(reply: Promise<Response>): Promise<{ status: number; body: Record<string, unknown> } | null> {
  try {
    const response = await reply;
    return { status: response.status, body: (await response.json()) as Record<string, unknown> };
  } catch {
    return null;
  }
}

test("a lost or cut-off reply never ends the session, and other sessions end once a call reached the service", async () => {
  await fc.assert(fc.asyncProperty(fc.array(step, { maxLength: 15 }), async (steps) => {
    await resetStandIn();
    const mine: StandInSession = await createSession({ user_id: "00000000-0000-4000-8000-000000000001" });
    const other = await createSession({ user_id: mine.user_id });
    const client: Client = { accessToken: mine.access_token, refreshToken: mine.refresh_token };
    let othersEnded = false;
    for (const { request, outcome } of steps) {
      const fault = OUTCOMES[outcome];
      const route = request === "refresh" ? "/auth/v1/token" : "/functions/v1/api";
      if (fault) await queueFault({ route, ...fault });
      const reply = await read(request === "refresh" ? refresh(client.refreshToken) : signOutOthers(client.accessToken));
      if (outcome !== "lost_before") othersEnded ||= request === "sign_out_others";
      if (outcome !== "answered") {
        expect(reply).toBeNull();
        continue;
      }
      expect(reply?.status, `${request} answered`).toBe(200);
      if (request === "refresh") Object.assign(client, { accessToken: reply!.body.access_token, refreshToken: reply!.body.refresh_token });
    }
    expect((await read(refresh(client.refreshToken)))?.status, "nothing lost: the client's refresh token still works").toBe(200);
    expect((await read(refresh(other.refresh_token)))?.status, "exactly once: the other session ended iff a call reached the service").toBe(othersEnded ? 403 : 200);
  }), fcParams({ numRuns: 200 }));
});
