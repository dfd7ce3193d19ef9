// A small W3C WebDriver client over HTTP (Node's fetch): the few commands the scenarios use.
// The endpoints and error shape are those of the W3C WebDriver standard; WebKitWebDriver
// serves them.

export class WebDriverError extends Error {
  constructor(command, status, value) {
    super(`${command}: ${value?.error ?? status} ${value?.message ?? ''}`.trim());
    this.error = value?.error;
  }
}

async function call(base, method, path, body) {
  const reply = await fetch(`${base}${path}`, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const { value } = await reply.json();
  if (!reply.ok) throw new WebDriverError(`${method} ${path}`, reply.status, value);
  return value;
}

export class Session {
  constructor(base, id, capabilities) {
    this.base = base;
    this.id = id;
    this.capabilities = capabilities;
  }

  // Starts the browser the capabilities name and attaches to it.
  static async create(base, capabilities) {
    const value = await call(base, 'POST', '/session', { capabilities: { alwaysMatch: capabilities } });
    return new Session(base, value.sessionId, value.capabilities);
  }

  command(method, path, body) {
    return call(this.base, method, `/session/${this.id}${path}`, body);
  }

  title() {
    return this.command('GET', '/title');
  }

  url() {
    return this.command('GET', '/url');
  }

  // The script's body runs as a function of `args`; its return value comes back as JSON.
  execute(script, ...args) {
    return this.command('POST', '/execute/sync', { script, args });
  }

  // The script ends by calling its last argument with the value to return.
  executeAsync(script, ...args) {
    return this.command('POST', '/execute/async', { script, args });
  }

  // PNG bytes of the view.
  async screenshot() {
    return Buffer.from(await this.command('GET', '/screenshot'), 'base64');
  }

  async findElement(using, value) {
    const found = await this.command('POST', '/element', { using, value });
    return Object.values(found)[0];
  }

  click(element) {
    return this.command('POST', `/element/${element}/click`, {});
  }

  text(element) {
    return this.command('GET', `/element/${element}/text`);
  }

  // Keys typed into the element as the keyboard would type them, after focusing it; the
  // W3C key codes (Control U+E009, release all U+E000, Backspace U+E003) act as those keys.
  sendKeys(element, text) {
    return this.command('POST', `/element/${element}/value`, { text });
  }

  // Ends the session; the driver then ends the browser it started, if it still runs.
  async delete() {
    try {
      await call(this.base, 'DELETE', `/session/${this.id}`);
    } catch (e) {
      // The program may have ended already (quit from its menu): nothing is left to close.
      if (!(e instanceof WebDriverError)) throw e;
    }
  }
}
