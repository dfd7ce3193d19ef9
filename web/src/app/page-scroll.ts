// Where the workspace page stands: a new tab shows from its top, and a banner message set while
// the person is further down the page (at the button that started the operation) is scrolled
// into view. Neither moves focus; the banner's alert or status role announces it.
import { useEffect, useLayoutEffect, useRef } from "react";
import { scrollClearOfHeader } from "../design";

/** Scrolls the page to its top whenever the tab changes (not when the page first opens). */
export function useTopOnTabChange(tab: string): void {
  const shown = useRef(tab);
  useLayoutEffect(() => {
    if (shown.current === tab) return;
    shown.current = tab;
    window.scrollTo(0, 0);
  }, [tab]);
}

/**
 * A ref for the banner showing `text`: each new text out of view brings the banner into view. It
 * runs after the render's other effects, so that it comes after a closing dialog has given focus
 * back to the control far below (which scrolls the page to it).
 */
export function useBannerInView(text: string) {
  const banner = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (text !== "" && banner.current !== null) scrollClearOfHeader(banner.current);
  }, [text]);
  return banner;
}
