// Whether the component that asks is still on screen: a reply that lands after it went counts
// for nothing.
import { useCallback, useEffect, useRef } from "react";

export function useShown(): () => boolean {
  const shown = useRef(true);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);
  return useCallback(() => shown.current, []);
}
