// Security-status replies as the backend sends them, for the tests of the views that read one.

const TRUSTED_AT = "2026-12-01T10:20:30.123456Z";

/** An account that never set up an authenticator. */
export const NOT_SET_UP = {
  enforced: true,
  enrolled: false,
  fresh: false,
  fresh_seconds: 900,
  fresh_until: null,
  factor_trust: {
    session_factor_trusted: false,
    provider_enrolled: false,
    trusted_factors: [],
    bootstrap: "eligible",
    recovery: null,
    pending: null,
    primary_methods: ["oauth"],
  },
};

/** An account whose `trusted` authenticators were set up; when `fresh`, verified for ten more minutes. */
export function trustedStatus(trusted: readonly string[], fresh: boolean) {
  return {
    enforced: true,
    enrolled: true,
    fresh,
    fresh_seconds: 900,
    fresh_until: fresh ? Math.floor(Date.now() / 1000) + 600 : null,
    factor_trust: {
      session_factor_trusted: fresh,
      provider_enrolled: true,
      trusted_factors: trusted.map((factor_id) => ({ factor_id, trusted_at: TRUSTED_AT, source: "first_setup" })),
      bootstrap: "consumed",
      recovery: null,
      pending: null,
      primary_methods: ["oauth"],
    },
  };
}
