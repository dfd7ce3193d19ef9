// A money form's alert. A recorded agreement to new Terms answers the refusal that asked for it,
// so the alert shown before that agreement is gone once it is recorded, as the page's banner is.
import { useCallback, useState } from "react";

export function useFormAlert(agreements: number): [string, (text: string) => void] {
  const [alert, setAlert] = useState({ text: "", agreements });
  const set = useCallback((text: string) => setAlert({ text, agreements }), [agreements]);
  return [alert.agreements === agreements ? alert.text : "", set];
}
