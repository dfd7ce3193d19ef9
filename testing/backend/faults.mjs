// Scripted replies: each queued fault is taken by the next request to its route (and, for the
// action endpoint, with its action when one is named), in the order they were queued.
//
// A fault is { route, action?, status?, body?, body_text?, body_bytes?, headers?, delay_ms?,
// hold?, hang?, drop?, bad_body?, truncated?, commit_then_drop? }:
//   status/body/body_text  answer this instead of the route's own reply (body: JSON value,
//                          body_text: raw text; headers: extra reply headers); with bad_body
//                          the route still runs and only its status is replaced
//   body_bytes             answer a body of this many bytes ("x" repeated), for reply caps
//   delay_ms               wait this long (real time) before handling
//   hold                   wait until POST /__control/release, then go on as scripted (or
//                          handle normally); the log shows the request as "held" meanwhile
//   hang                   never answer; the socket stays open until the client gives up
//   drop                   close the connection without answering, before handling
//                          (drop: 'reused': only on a connection that carried a request
//                          before, as a server whose idle time-out ends it as the request comes)
//   bad_body               handle normally, then answer a body that is not JSON
//   truncated              handle normally, then send the first half of the reply's body
//                          under its full Content-Length and close the connection
//   commit_then_drop       handle normally (tokens rotate, effects happen), then close the
//                          connection without answering
const queue = [];

export function queueFault(fault) {
  if (typeof fault?.route !== 'string' || !fault.route.startsWith('/')) {
    throw new Error('a fault needs a "route" starting with "/"');
  }
  queue.push(fault);
  return queue.length;
}

export function takeFault(route, action) {
  const index = queue.findIndex((f) => f.route === route &&
    (f.action === undefined || f.action === action));
  return index < 0 ? undefined : queue.splice(index, 1)[0];
}

export function resetFaults() {
  queue.length = 0;
}

const held = []; // resolvers of requests waiting for a release

export function holdUntilReleased() {
  return new Promise((resolve) => held.push(resolve));
}

// Lets every held request go on; gives how many there were.
export function releaseHeld() {
  const count = held.length;
  for (const resolve of held.splice(0)) resolve();
  return count;
}
