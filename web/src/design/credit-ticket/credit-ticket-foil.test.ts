import { describe, expect, it } from "vitest";
import { mountTicketFoil } from "./credit-ticket-foil";

describe("mountTicketFoil", () => {
  it("without WebGL 2 leaves the layer empty and returns a harmless dispose", () => {
    const element = document.createElement("div");
    document.body.append(element);
    HTMLCanvasElement.prototype.getContext = () => null;
    const dispose = mountTicketFoil(element);
    expect(element.childElementCount).toBe(0);
    expect(() => dispose()).not.toThrow();
    element.remove();
  });
});
