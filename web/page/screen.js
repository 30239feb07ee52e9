// How the program's 16-bit screen reaches the canvas.
//
// WebGL, where the browser has a GPU and its widening is proven exact: the
// screen goes to the GPU as it is, a texture of 5-6-5 pixels, and the GPU
// widens each channel to 8 bits while it scales the picture to the canvas.
// The page takes that road only when the GPU's widening equals the capture's
// rule (v * 255 / max, rounded to nearest) on all 65,536 values: it draws
// them all once, reads them back and compares, before the click. Otherwise
// (no WebGL, a widening that differs, or WebGL drawn by the processor, which
// costs more than the 2D road: measured three times the processor time at
// 60 Hz on a machine without a GPU) the program converts the screen to RGBA
// through its table (web/present.c) and the page puts that on a 2D canvas,
// which the browser scales as before, crisp at whole-number scales.
//
// Scaling on the WebGL road: at a whole-number scale every screen pixel is
// a square of that many canvas pixels; at any other scale each is a block of
// the next smaller or larger whole width, with at most one blended canvas
// pixel where two meet (a sharp bilinear filter), so strokes keep one width
// and edges stay sharp. The canvas then has as many pixels as the screen
// shows it with, so the browser scales nothing.
//
// The page makes no WebGL context at all until the browser shows a sign of a
// GPU: chromium without one draws WebGL on the processor and logs that this
// fallback is deprecated for every context a page makes, whatever its
// attributes (failIfMajorPerformanceCaveat included), WebGL 1 or 2, on a
// canvas, an OffscreenCanvas or in a worker. The one sign a page can read
// without a word in the console is the browser decoding video on the GPU
// (MediaCapabilities' powerEfficient). A GPU that decodes none of the codecs
// asked about costs only the even scaling at fractional scales: such a
// browser gets the 2D road, which is never the dearer one.
//
// ?screen=2d forces the 2D road, ?screen=webgl WebGL even when the processor
// draws it (to measure the two against each other, and for the tests).
"use strict";
window.glassScreen = (function () {
  const WIDTH = 800;
  const HEIGHT = 600;
  const VERTEX = [
    "attribute vec2 corner;",
    "varying vec2 at;",
    // Row 0 of the texture is the screen's top row.
    "void main() { at = vec2(corner.x * 0.5 + 0.5, 0.5 - corner.y * 0.5); gl_Position = vec4(corner, 0.0, 1.0); }",
  ].join("\n");
  const FRAGMENT = [
    "precision highp float;",
    "uniform sampler2D screen;",
    "uniform vec2 size;", // the texture's pixels
    "uniform vec2 scale;", // canvas pixels per screen pixel
    "varying vec2 at;",
    "void main() {",
    "  vec2 texel = at * size;",
    "  vec2 whole = floor(texel);",
    "  vec2 fromCentre = texel - whole - 0.5;",
    // Flat inside the pixel; the blend with the neighbour happens only in
    // the last canvas pixel before the edge.
    "  vec2 flatPart = vec2(0.5) - 0.5 / max(scale, vec2(1.0));",
    "  vec2 inside = (fromCentre - clamp(fromCentre, -flatPart, flatPart)) * max(scale, vec2(1.0)) + 0.5;",
    "  gl_FragColor = vec4(texture2D(screen, (whole + inside) / size).rgb, 1.0);",
    "}",
  ].join("\n");

  // WebGL that a library draws on the processor (browsers without a usable
  // GPU fall back to one) rather than a GPU.
  function drawnByProcessor(gl) {
    const info = gl.getExtension("WEBGL_debug_renderer_info");
    const renderer = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
    return /SwiftShader|llvmpipe|softpipe|software|Basic Render/i.test(renderer);
  }

  // A WebGL presenter on canvas for a width x height texture, or null.
  function makePresenter(canvas, width, height, softwareToo) {
    const options = {
      alpha: false,
      antialias: false,
      depth: false,
      stencil: false,
      preserveDrawingBuffer: false,
      failIfMajorPerformanceCaveat: !softwareToo,
    };
    let gl = null;
    try {
      gl = canvas.getContext("webgl", options);
    } catch (error) {
      gl = null;
    }
    if (!gl || (!softwareToo && drawnByProcessor(gl))) {
      return null;
    }
    const compile = (type, source) => {
      const shader = gl.createShader(type);
      gl.shaderSource(shader, source);
      gl.compileShader(shader);
      return gl.getShaderParameter(shader, gl.COMPILE_STATUS) ? shader : null;
    };
    const vertex = compile(gl.VERTEX_SHADER, VERTEX);
    const fragment = compile(gl.FRAGMENT_SHADER, FRAGMENT);
    if (!vertex || !fragment) {
      return null;
    }
    const program = gl.createProgram();
    gl.attachShader(program, vertex);
    gl.attachShader(program, fragment);
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) {
      return null;
    }
    gl.useProgram(program);
    const corners = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, corners);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    const corner = gl.getAttribLocation(program, "corner");
    gl.enableVertexAttribArray(corner);
    gl.vertexAttribPointer(corner, 2, gl.FLOAT, false, 0, 0);
    const texture = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 2);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGB, width, height, 0, gl.RGB, gl.UNSIGNED_SHORT_5_6_5, null);
    gl.uniform1i(gl.getUniformLocation(program, "screen"), 0);
    gl.uniform2f(gl.getUniformLocation(program, "size"), width, height);
    const scaleAt = gl.getUniformLocation(program, "scale");
    let shownWidth = 0;
    let shownHeight = 0;

    return {
      gl,
      // Draws the 5-6-5 pixels (a Uint16Array of width x height) over the whole canvas.
      draw(pixels) {
        if (canvas.width !== shownWidth || canvas.height !== shownHeight) {
          shownWidth = canvas.width;
          shownHeight = canvas.height;
          gl.viewport(0, 0, shownWidth, shownHeight);
          const sx = shownWidth / width;
          const sy = shownHeight / height;
          gl.uniform2f(scaleAt, sx, sy);
          // Whole-number scales (1:1 included) take each pixel as it is.
          const whole = Number.isInteger(sx) && Number.isInteger(sy);
          const filter = whole ? gl.NEAREST : gl.LINEAR;
          gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, filter);
          gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, filter);
        }
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, width, height, gl.RGB, gl.UNSIGNED_SHORT_5_6_5, pixels);
        gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      },
      // The canvas as RGB24, top row first: read in the task that drew it.
      readRgb() {
        const w = shownWidth;
        const h = shownHeight;
        const rgba = new Uint8Array(w * h * 4);
        gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
        const rgb = new Uint8Array(w * h * 3);
        for (let y = 0; y < h; ++y) {
          const from = (h - 1 - y) * w * 4;
          const to = y * w * 3;
          for (let x = 0; x < w; ++x) {
            rgb[to + x * 3] = rgba[from + x * 4];
            rgb[to + x * 3 + 1] = rgba[from + x * 4 + 1];
            rgb[to + x * 3 + 2] = rgba[from + x * 4 + 2];
          }
        }
        return rgb;
      },
    };
  }

  // Codecs a GPU commonly decodes; one is enough.
  const VIDEO_CODECS = ['video/mp4; codecs="avc1.640028"', 'video/webm; codecs="vp09.00.10.08"',
    'video/mp4; codecs="av01.0.08M.08"'];
  // A browser that never answers about video is taken to have no GPU.
  const GPU_SIGN_WAIT_MS = 1000;

  // Resolves to true when the browser decodes some 1080p video on a GPU.
  function gpuDecodesVideo() {
    const capabilities = navigator.mediaCapabilities;
    if (!capabilities || typeof capabilities.decodingInfo !== "function") {
      return Promise.resolve(false);
    }
    const answers = VIDEO_CODECS.map((contentType) => {
      const video = { contentType, width: 1920, height: 1080, bitrate: 4000000, framerate: 30 };
      return capabilities.decodingInfo({ type: "file", video })
        .then((info) => Boolean(info && info.supported && info.powerEfficient), () => false);
    });
    const timeLimit = new Promise((resolve) => setTimeout(() => resolve(false), GPU_SIGN_WAIT_MS));
    return Promise.race([Promise.all(answers).then((each) => each.some(Boolean)), timeLimit]);
  }

  // The capture's rule for one channel of max + 1 levels.
  function widen(value, max) {
    return Math.floor((value * 255 + Math.floor(max / 2)) / max);
  }

  // Draws all 65,536 values 1:1 through the presenter and compares what the
  // GPU made of them with the capture's rule: how many differ (-1: no WebGL).
  function proveWidening(softwareToo) {
    const side = 256;
    const canvas = document.createElement("canvas");
    canvas.width = side;
    canvas.height = side;
    const presenter = makePresenter(canvas, side, side, softwareToo);
    if (!presenter) {
      return { differing: -1, first: null };
    }
    const values = new Uint16Array(side * side);
    for (let i = 0; i < values.length; ++i) {
      values[i] = i;
    }
    presenter.draw(values);
    const gl = presenter.gl;
    const read = new Uint8Array(side * side * 4);
    gl.readPixels(0, 0, side, side, gl.RGBA, gl.UNSIGNED_BYTE, read);
    let differing = 0;
    let first = null;
    for (let y = 0; y < side; ++y) {
      // readPixels starts at the bottom row, the texture's last.
      const row = (side - 1 - y) * side;
      for (let x = 0; x < side; ++x) {
        const value = y * side + x;
        const at = (row + x) * 4;
        const want = [widen(value >> 11, 31), widen((value >> 5) & 63, 63), widen(value & 31, 31)];
        const got = [read[at], read[at + 1], read[at + 2]];
        if (want[0] !== got[0] || want[1] !== got[1] || want[2] !== got[2]) {
          if (differing++ === 0) {
            first = { value, want, got };
          }
        }
      }
    }
    const lose = gl.getExtension("WEBGL_lose_context");
    if (lose) {
      lose.loseContext();
    }
    return { differing, first };
  }

  const wanted = new URLSearchParams(location.search).get("screen");
  let proof = null;
  let presenter = null;
  let context2d = null;
  let screenCanvas = null;

  // The canvas's pixels match the device pixels it covers: the largest 4:3
  // box the window holds, in whole device pixels, so the browser scales nothing.
  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const roomWidth = Math.floor(window.innerWidth * ratio);
    const roomHeight = Math.floor(window.innerHeight * ratio);
    let width = Math.min(roomWidth, Math.floor((roomHeight * 4) / 3));
    width -= width % 4;
    const height = (width / 4) * 3;
    if (width <= 0) {
      return;
    }
    if (screenCanvas.width !== width || screenCanvas.height !== height) {
      screenCanvas.width = width;
      screenCanvas.height = height;
    }
    screenCanvas.style.width = width / ratio + "px";
    screenCanvas.style.height = height / ratio + "px";
  }

  function showRgba(rgba, width, height) {
    if (!context2d) {
      context2d = screenCanvas.getContext("2d", { alpha: false });
    }
    const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
    context2d.putImageData(new ImageData(pixels, width, height), 0, 0);
  }

  // The road, once chosen: the program draws on one canvas for the page's life.
  let chosen = null;

  function choose(canvas, gpuSign) {
    screenCanvas = canvas;
    const softwareToo = wanted === "webgl";
    const tryWebgl = wanted !== "2d" && (softwareToo || gpuSign);
    proof = tryWebgl ? proveWidening(softwareToo) : { differing: -1, first: null };
    if (proof.differing === 0) {
      presenter = makePresenter(canvas, WIDTH, HEIGHT, softwareToo);
    }
    if (presenter) {
      fitCanvas();
      window.addEventListener("resize", fitCanvas);
    } else {
      // Made now rather than at the first frame, which follows the click,
      // and drawn once (black, as the canvas is already) so that the first
      // frame finds the canvas's pixels made and this code compiled.
      context2d = canvas.getContext("2d", { alpha: false });
      const black = new Uint8Array(WIDTH * HEIGHT * 4);
      for (let i = 3; i < black.length; i += 4) {
        black[i] = 255;
      }
      showRgba(black, WIDTH, HEIGHT);
    }
    return { road: presenter ? "webgl" : "2d", gpuSign, proof };
  }

  return {
    // Chooses the road for canvas: WebGL where the browser shows a GPU and its
    // widening is proven exact, else 2D. Resolves to what the page reports:
    // the road, the sign of a GPU and the proof's result.
    attach(canvas) {
      if (!chosen) {
        const sign = wanted ? Promise.resolve(false) : gpuDecodesVideo();
        chosen = sign.then((gpuSign) => choose(canvas, gpuSign));
      }
      return chosen;
    },
    // 1 when the program may hand over its 5-6-5 screen as it is.
    takes565() {
      return presenter ? 1 : 0;
    },
    show565(pixels) {
      presenter.draw(pixels);
    },
    // Tests: the canvas just drawn as RGB24, or null on the 2D road.
    readRgb() {
      return presenter ? presenter.readRgb() : null;
    },
    showRgba,
  };
})();
