import { describe, expect, it } from "vitest";
import { defaultAuthenticatorName } from "./authenticator-name";
import { codeDigits, countdownText, secondsLeft } from "./code-digits";
import { checkedQrImage, QR_TOO_LARGE, QR_UNEXPECTED } from "./qr-image";

const NOW = Date.UTC(2026, 11, 16, 8, 0, 0);

describe("default authenticator name", () => {
  it.each<[string, (string | null)[], string]>([
    ["no factors", [], "Authenticator"],
    ["only unnamed factors", [null], "Authenticator"],
    ["the first two taken", ["Authenticator", " Authenticator 2 "], "Authenticator 3"],
    ["a gap", ["Authenticator", "Authenticator 3"], "Authenticator 2"],
    ["every number taken", ["Authenticator", ...Array.from({ length: 98 }, (_, i) => `Authenticator ${i + 2}`)], "Authenticator 2026-12-16"],
  ])("%s", (_name, names, expected) => {
    expect(defaultAuthenticatorName(names, NOW)).toBe(expected);
  });
});

describe("QR image", () => {
  const svg = '<svg xmlns="http://www.w3.org/2000/svg"><rect width="4" height="4"/></svg>';
  const svgAddress = "data:image/svg+xml;utf8," + encodeURIComponent(svg);

  it.each<[string, string, string]>([
    ["a bare SVG", `  ${svg} `, svgAddress],
    ["a percent-encoded SVG address", "data:image/svg+xml;utf8," + encodeURIComponent(svg), svgAddress],
    ["an SVG address in plain text (utf-8)", `DATA:image/svg+xml;UTF-8,${svg}`, svgAddress],
    ["a PNG address", "data:image/png;base64,iVBORw0KGgo=", "data:image/png;base64,iVBORw0KGgo="],
  ])("%s is accepted", (_name, input, expected) => {
    expect(checkedQrImage(input)).toBe(expected);
  });

  it.each<[string, string, string]>([
    ["empty", "   ", QR_UNEXPECTED],
    ["an address of another type", "data:text/html,<svg/>", QR_UNEXPECTED],
    ["a web address", "https://example.test/qr.png", QR_UNEXPECTED],
    ["an SVG address without markup", "data:image/svg+xml;utf8,hello", QR_UNEXPECTED],
    ["40,001 characters", "data:image/png;base64," + "A".repeat(40_001 - 22), QR_TOO_LARGE],
  ])("%s is refused", (_name, input, text) => {
    expect(() => checkedQrImage(input)).toThrow(text);
  });

  it("40,000 characters pass", () => {
    const text = "data:image/png;base64," + "A".repeat(40_000 - 22);
    expect(checkedQrImage(text)).toBe(text);
  });
});

describe("code field and countdown", () => {
  it.each([
    ["123 456", "123456"],
    [" 1 2 3 4 5 6 ", "123456"],
    ["12a34b5678", "123456"],
  ])("%j keeps %j", (input, digits) => {
    expect(codeDigits(input)).toBe(digits);
  });

  it("reads minutes and two-digit seconds", () => {
    expect(countdownText(secondsLeft(NOW / 1000 + 90, NOW))).toBe("This code request is valid for 1:30.");
    expect(countdownText(secondsLeft(NOW / 1000 + 90, NOW + 81_000))).toBe("This code request is valid for 0:09.");
    expect(secondsLeft(NOW / 1000 - 5, NOW)).toBe(0);
  });
});
