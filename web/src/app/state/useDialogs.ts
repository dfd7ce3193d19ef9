// Requests that open the workspace's dialogs, and the elements focus returns to afterwards.
import { useCallback, useRef, useState } from "react";
import type { OfferRequest } from "../../client/types";
import type { BudgetRequest, Prompt } from "../../workspace/workspace";

export function useDialogs() {
  const [offerRequest, setOfferRequest] = useState<OfferRequest | null>(null);
  const [external, setExternal] = useState<string | null>(null);
  const [budget, setBudget] = useState<BudgetRequest | null>(null);
  const [mfaPrompt, setMfaPrompt] = useState<Prompt | null>(null);
  const [policyPrompt, setPolicyPrompt] = useState<Prompt | null>(null);
  const [policyReviewOpen, setPolicyReviewOpen] = useState(false);
  const operationTrigger = useRef<HTMLElement | null>(null);
  const budgetTrigger = useRef<HTMLElement | null>(null);

  /** A campaign funded by a launch credit has no budget to add. */
  const addBudget = useCallback((request: BudgetRequest) => {
    if (request.campaign.funding_source === "promo") return;
    budgetTrigger.current = document.activeElement as HTMLElement | null;
    setBudget(request);
  }, []);

  /** A session that is gone takes the money dialogs and the offer request with it. */
  const dropRequests = useCallback(() => {
    setBudget(null);
    setExternal(null);
    setOfferRequest(null);
  }, []);

  return {
    offerRequest, setOfferRequest, external, setExternal, budget, setBudget, addBudget, mfaPrompt,
    setMfaPrompt, policyPrompt, setPolicyPrompt, policyReviewOpen, setPolicyReviewOpen, operationTrigger,
    budgetTrigger, dropRequests,
  };
}
