// The monitor on the page's canvas (320 x 200, scaled by the page's CSS). Where a graphics
// processor draws WebGL the frame goes up as it is in video memory, 64,000 palette indexes and
// 256 colours, and a shader looks each pixel's colour up, so the page's thread does no work per
// pixel; elsewhere the module expands the picture to RGBA for a 2-D canvas. A WebGL that the
// browser draws in software (SwiftShader, llvmpipe) costs more than the 2-D canvas (headless
// Chromium: 43 % of a core against 28 %), so there the 2-D canvas is taken too. Either way
// nothing is allocated per frame.
//   const picture = new PicturePainter(canvas, {webgl: 'auto'});   // or true, false
//   picture.show(machine);      // the machine's newest picture
//   picture.grab();             // RGBA bytes of what the canvas shows, top row first
'use strict';
(function (root) {
  const kWidth = 320;
  const kHeight = 200;

  const kVertexShader = `
attribute vec2 corner;
varying vec2 at;
void main() {
  at = vec2(corner.x + 1.0, 1.0 - corner.y) * 0.5;
  gl_Position = vec4(corner, 0.0, 1.0);
}`;
  // The index texel holds n / 255; the palette's texel n has its centre at (n + 0.5) / 256.
  const kFragmentShader = `
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D pixels;
uniform sampler2D palette;
varying vec2 at;
void main() {
  float index = floor(texture2D(pixels, at).r * 255.0 + 0.5);
  gl_FragColor = texture2D(palette, vec2((index + 0.5) / 256.0, 0.5));
}`;

  // Whether WebGL here is drawn by a graphics processor, asked of a scratch canvas (a canvas
  // keeps the first kind of context it gives).
  function hardwareWebGl() {
    const gl = document.createElement('canvas').getContext('webgl');
    if (!gl) return false;
    const info = gl.getExtension('WEBGL_debug_renderer_info');
    const renderer = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
    const lose = gl.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
    return !/swiftshader|llvmpipe|softpipe|software/i.test(renderer);
  }

  class PicturePainter {
    constructor(canvas, {webgl = 'auto'} = {}) {
      this.canvas = canvas;
      this.gl = webgl === true || (webgl === 'auto' && hardwareWebGl()) ? this.openWebGl() : null;
      if (!this.gl) {
        this.painter = canvas.getContext('2d', {alpha: false});
        this.image = this.painter.createImageData(kWidth, kHeight);
      }
      this.kind = this.gl ? 'webgl' : '2d';
      this.machine = null;
      this.grabbed = new Uint8Array(kWidth * kHeight * 4);
      if (this.gl) {
        // A lost context (a graphics reset; a phone's browser sent to the background) comes
        // back when the browser allows: made again, with the newest picture.
        canvas.addEventListener('webglcontextlost', (event) => event.preventDefault());
        canvas.addEventListener('webglcontextrestored', () => {
          this.gl = this.openWebGl() || this.gl;
          if (this.machine) this.show(this.machine);
        });
      }
    }

    openWebGl() {
      const gl = this.canvas.getContext('webgl', {
        alpha: false, antialias: false, depth: false, stencil: false,
        preserveDrawingBuffer: false, powerPreference: 'low-power',
      });
      if (!gl) return null;
      const program = gl.createProgram();
      for (const [type, source] of [[gl.VERTEX_SHADER, kVertexShader], [gl.FRAGMENT_SHADER, kFragmentShader]]) {
        const shader = gl.createShader(type);
        gl.shaderSource(shader, source);
        gl.compileShader(shader);
        gl.attachShader(program, shader);
      }
      gl.linkProgram(program);
      if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return null;
      gl.useProgram(program);
      gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
      gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
      const corner = gl.getAttribLocation(program, 'corner');
      gl.enableVertexAttribArray(corner);
      gl.vertexAttribPointer(corner, 2, gl.FLOAT, false, 0, 0);
      gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
      const texture = (unit, name, format, width, height) => {
        gl.activeTexture(gl.TEXTURE0 + unit);
        gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
        for (const p of [gl.TEXTURE_MIN_FILTER, gl.TEXTURE_MAG_FILTER]) gl.texParameteri(gl.TEXTURE_2D, p, gl.NEAREST);
        for (const p of [gl.TEXTURE_WRAP_S, gl.TEXTURE_WRAP_T]) gl.texParameteri(gl.TEXTURE_2D, p, gl.CLAMP_TO_EDGE);
        gl.texImage2D(gl.TEXTURE_2D, 0, format, width, height, 0, format, gl.UNSIGNED_BYTE, null);
        gl.uniform1i(gl.getUniformLocation(program, name), unit);
      };
      // Unit 0 stays bound to the pixels, unit 1 to the palette.
      texture(1, 'palette', gl.RGBA, 256, 1);
      texture(0, 'pixels', gl.LUMINANCE, kWidth, kHeight);
      gl.viewport(0, 0, kWidth, kHeight);
      return gl;
    }

    show(machine) {
      this.machine = machine;
      const gl = this.gl;
      if (this.kind === 'webgl' && gl.isContextLost()) return;
      if (!gl) {
        this.image.data.set(machine.pictureRgba());
        this.painter.putImageData(this.image, 0, 0);
        return;
      }
      gl.activeTexture(gl.TEXTURE1);
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 256, 1, gl.RGBA, gl.UNSIGNED_BYTE, machine.picturePaletteRgba());
      gl.activeTexture(gl.TEXTURE0);
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, kWidth, kHeight, gl.LUMINANCE, gl.UNSIGNED_BYTE,
          machine.picturePixels());
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    }

    clear() {
      this.machine = null;
      if (this.gl) {
        this.gl.clearColor(0, 0, 0, 1);
        this.gl.clear(this.gl.COLOR_BUFFER_BIT);
      } else {
        this.painter.fillStyle = '#000';
        this.painter.fillRect(0, 0, kWidth, kHeight);
      }
    }

    // What the canvas shows, read back through the canvas itself. A WebGL canvas keeps its
    // drawing only until the browser shows it, so the newest picture is drawn again first.
    grab() {
      if (!this.gl) return this.painter.getImageData(0, 0, kWidth, kHeight).data;
      const gl = this.gl;
      if (this.machine) this.show(this.machine);
      else this.clear();
      const rows = new Uint8Array(kWidth * kHeight * 4);
      gl.readPixels(0, 0, kWidth, kHeight, gl.RGBA, gl.UNSIGNED_BYTE, rows);
      const stride = kWidth * 4;
      for (let y = 0; y < kHeight; ++y) {  // GL's rows run bottom to top
        this.grabbed.set(rows.subarray((kHeight - 1 - y) * stride, (kHeight - y) * stride), y * stride);
      }
      return this.grabbed;
    }
  }

  root.PicturePainter = PicturePainter;
})(typeof globalThis !== 'undefined' ? globalThis : this);
