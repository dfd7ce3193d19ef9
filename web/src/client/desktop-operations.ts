// The operations as the application's native commands, with their exact argument keys.
import { Channel, invoke, listen } from "../bridge/bridge";
import type { Operations } from "./operation-table";
import type { EngineEvent, UpdateProgress } from "./types";

const REVOKED = new Set(["confirmed", "nothing_to_revoke"]);

export const desktopOperations: Operations = {
  start: () => invoke("app_info"),
  appInfo: () => invoke("app_info"),
  apiCall: (action, payload) => invoke("api_call", { action, payload }),
  googleSignIn: async () => {
    await invoke("google_sign_in");
    return "finished";
  },
  googleCancel: () => invoke("google_cancel"),
  signOut: async () => REVOKED.has(await invoke<string>("sign_out")),
  retrySignOut: async () => REVOKED.has(await invoke<string>("retry_sign_out")),
  // The application keeps its unconfirmed sign-outs itself and answers them to sign_out and retry_sign_out.
  signOutPending: async () => false,
  setPreferences: (preferences) => invoke("preferences_set", { preferences }),
  openPaymentLink: (url) => invoke("open_browser", { url, confirmed: true }),
  takeOfferRequest: () => invoke("take_offer_request"),
  setDeveloperEnvironment: (environment) => invoke("developer_environment_set", { environment }),
  mfaList: () => invoke("mfa_list"),
  mfaEnroll: (friendlyName) => invoke("mfa_enroll", { friendlyName }),
  mfaChallenge: (factorId) => invoke("mfa_challenge", { factorId }),
  mfaVerify: (factorId, challengeId, code) => invoke("mfa_verify", { factorId, challengeId, code }),
  mfaUnenroll: (factorId) => invoke("mfa_unenroll", { factorId }),
  mfaRetryPersistence: () => invoke("mfa_retry_persistence"),
  resetDevice: (expectedDeviceId) => invoke("reset_device", { expectedDeviceId }),
  saveAccountExport: (content) => invoke("save_account_export", { content }),
  softwareUpdateInfo: () => invoke("software_update_info"),
  softwareUpdateCheck: () => invoke("software_update_check"),
  // Progress messages arrive on a channel until the command answers.
  softwareUpdateInstall: async (version, onProgress) => {
    const progress = new Channel<UpdateProgress>(onProgress);
    try {
      return await invoke("software_update_install", { version, progress });
    } finally {
      progress.close();
    }
  },
  sessionSet: (session) => invoke("session_set", { session }),
  listenEngine: (onMessage) => listen<EngineEvent>("engine", (payload) => onMessage(payload.message)),
};
