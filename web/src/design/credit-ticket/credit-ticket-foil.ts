// The ticket's foil: one still frame of the shader library's liquid-metal effect.
import { getShaderColorFromString, liquidMetalFragmentShader, ShaderMount } from "@paper-design/shaders";

const MAX_PIXELS = 350_000;

/** Mounts the foil on `element`; returns the function that removes it again. */
export function mountTicketFoil(element: HTMLElement): () => void {
  let mount: ShaderMount;
  try {
    mount = new ShaderMount(
      element,
      liquidMetalFragmentShader,
      {
        u_colorBack: getShaderColorFromString("#ececf2"),
        u_colorTint: getShaderColorFromString("#ffffff"),
        u_repetition: 2,
        u_shiftRed: 0.22,
        u_shiftBlue: 0.3,
        u_contour: 0,
        u_softness: 0.85,
        u_distortion: 0.13,
        u_angle: 105,
        u_shape: 0,
        u_image: undefined,
        u_isImage: false,
        u_fit: 2,
        u_scale: 0.9,
        u_rotation: 105,
        u_originX: 0.5,
        u_originY: 0.5,
        u_offsetX: 0,
        u_offsetY: 0,
        u_worldWidth: 0,
        u_worldHeight: 0,
      },
      { alpha: true, antialias: false, powerPreference: "low-power" },
      0,
      7200,
      1,
      MAX_PIXELS,
    );
  } catch {
    // No WebGL 2: the ticket shows without foil.
    element.replaceChildren();
    return () => undefined;
  }
  return () => {
    mount.dispose();
    element.replaceChildren();
  };
}
