// Mounts the foil while the paper is in view, the page visible and motion allowed; every change of
// those conditions starts over, and a load that finishes after a newer change or after unmounting
// is dropped. The pointer light follows a hovering fine pointer, once per animation frame.
import { useEffect, type RefObject } from "react";
import { media } from "../media";

type LoadFoil = () => Promise<{ mountTicketFoil: (element: HTMLElement) => () => void }>;

const loadFoil: LoadFoil = () => import("./credit-ticket-foil");

export function useTicketFoil(paperRef: RefObject<HTMLElement | null>, foilRef: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const paper = paperRef.current;
    const foil = foilRef.current;
    if (!paper || !foil) return;
    const reducedMotion = media("(prefers-reduced-motion: reduce)");
    const finePointer = media("(hover: hover) and (pointer: fine)");
    let unmounted = false;
    let inView = false;
    let request = 0;
    let dispose: (() => void) | null = null;
    let frame = 0;
    let light: { x: number; y: number } | null = null;

    const clearLight = () => {
      if (frame) cancelAnimationFrame(frame);
      frame = 0;
      light = null;
      paper.style.removeProperty("--ticket-light-x");
      paper.style.removeProperty("--ticket-light-y");
    };

    const update = () => {
      const mine = ++request;
      dispose?.();
      dispose = null;
      clearLight();
      if (!inView || document.visibilityState !== "visible" || reducedMotion?.matches) return;
      loadFoil().then(
        ({ mountTicketFoil }) => {
          if (unmounted || mine !== request) return;
          dispose = mountTicketFoil(foil);
        },
        () => undefined,
      );
    };

    const move = (event: PointerEvent) => {
      if (!finePointer?.matches || reducedMotion?.matches || document.visibilityState !== "visible") return;
      const box = paper.getBoundingClientRect();
      const clamp = (value: number) => Math.min(100, Math.max(0, value));
      light = {
        x: clamp(((event.clientX - box.left) / (box.width || 1)) * 100),
        y: clamp(((event.clientY - box.top) / (box.height || 1)) * 100),
      };
      if (frame) return;
      frame = requestAnimationFrame(() => {
        frame = 0;
        if (!light) return;
        paper.style.setProperty("--ticket-light-x", `${light.x}%`);
        paper.style.setProperty("--ticket-light-y", `${light.y}%`);
      });
    };

    const observer =
      typeof IntersectionObserver === "function"
        ? new IntersectionObserver((entries) => {
            inView = entries.some((entry) => entry.isIntersecting);
            update();
          })
        : null;
    observer?.observe(paper);
    reducedMotion?.addEventListener("change", update);
    document.addEventListener("visibilitychange", update);
    paper.addEventListener("pointermove", move);
    paper.addEventListener("pointerleave", clearLight);

    return () => {
      unmounted = true;
      observer?.disconnect();
      reducedMotion?.removeEventListener("change", update);
      document.removeEventListener("visibilitychange", update);
      paper.removeEventListener("pointermove", move);
      paper.removeEventListener("pointerleave", clearLight);
      clearLight();
      dispose?.();
      dispose = null;
    };
  }, [paperRef, foilRef]);
}
