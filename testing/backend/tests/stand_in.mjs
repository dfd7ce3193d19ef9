// Starts server.mjs over plain HTTP for the Node tests of the stand-in and talks to it as the
// client and the tests do: control routes, sessions, action calls.
import { spawn } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import { once } from 'node:events';
import { fileURLToPath } from 'node:url';

const kServer = fileURLToPath(new URL('../server.mjs', import.meta.url));
const kKey = 'stand-in-publishable-key';

export async function startStandIn(...args) {
  const child = spawn(process.execPath, [kServer, '--http', ...args],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  let output = '';
  child.stdout.setEncoding('utf8');
  while (!output.includes('\n')) {
    const [chunk] = await once(child.stdout, 'data');
    output += chunk;
  }
  const { port } = JSON.parse(output);
  const base = `http://127.0.0.1:${port}`;

  async function post(path, body, headers = {}) {
    const reply = await fetch(base + path, { method: 'POST',
      headers: { 'content-type': 'application/json', ...headers },
      body: JSON.stringify(body ?? {}) });
    return { status: reply.status, body: await reply.json() };
  }
  async function control(route, body) {
    const reply = await post(`/__control/${route}`, body);
    if (reply.status !== 200) throw new Error(`${route}: ${JSON.stringify(reply.body)}`);
    return reply.body;
  }
  const bearer = (accessToken) => ({ apikey: kKey, authorization: `Bearer ${accessToken}` });
  const signedIn = (userId, accessToken) => ({ userId,
    call: (action, payload) => post('/functions/v1/api', { action, payload }, bearer(accessToken)),
    // A POST to the authentication service (under /auth/v1/) with the bearer.
    auth: (path, body) => post(`/auth/v1/${path}`, body, bearer(accessToken)) });
  return {
    port,
    control,
    // The request log's entries.
    async log() {
      return (await (await fetch(`${base}/__control/log`)).json()).entries;
    },
    // A new server session; gives its user id and a function that calls actions with its
    // bearer.
    async signIn(options = {}) {
      const session = await control('session', options);
      return signedIn(session.user_id, session.access_token);
    },
    // The same through the Google sign-in a person makes: the authorisation page, then the
    // PKCE grant.
    async googleSignIn() {
      const verifier = randomBytes(32).toString('base64url');
      const query = new URLSearchParams({ provider: 'google',
        redirect_to: 'http://127.0.0.1:9/callback', code_challenge_method: 's256',
        code_challenge: createHash('sha256').update(verifier).digest('base64url') });
      const redirect = await fetch(`${base}/auth/v1/authorize?${query}`, { redirect: 'manual' });
      const code = new URL(redirect.headers.get('location')).searchParams.get('code');
      const grant = await post('/auth/v1/token?grant_type=pkce',
        { auth_code: code, code_verifier: verifier }, { apikey: kKey });
      if (grant.status !== 200) throw new Error(`sign-in: ${JSON.stringify(grant.body)}`);
      return signedIn(grant.body.user.id, grant.body.access_token);
    },
    // The refusal of a control route: {status, error}.
    async refusal(route, body) {
      const reply = await post(`/__control/${route}`, body);
      return { status: reply.status, error: reply.body.error };
    },
    async stop() {
      child.kill('SIGTERM');
      await once(child, 'exit');
    },
  };
}
