// One slot each for the step-up and the policy handler. Registering replaces the previous
// handler; the returned function clears the slot only while it still holds that handler.

export type PromptHandler = (action: string, userId?: string) => void;

function slot() {
  let current: PromptHandler | null = null;
  return {
    register(handler: PromptHandler): () => void {
      current = handler;
      return () => {
        if (current === handler) current = null;
      };
    },
    call(...request: [action: string, userId?: string]): void {
      current?.(...request);
    },
  };
}

const stepUp = slot();
const policy = slot();

export const registerStepUpHandler = stepUp.register;
export const registerPolicyHandler = policy.register;
export const requestStepUp = stepUp.call;
export const requestPolicyReview = policy.call;
