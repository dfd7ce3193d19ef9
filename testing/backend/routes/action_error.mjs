// A refusal by an action's default reply: answered as {"error": code} with `status`, as the
// hosted function answers its errors.
export class ActionError extends Error {
  constructor(status, code) {
    super(code);
    this.status = status;
    this.code = code;
  }
}
