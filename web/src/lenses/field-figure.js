// The standing figure of the FIELD lens, in stature units: x from the body's axis (right
// side positive), y from the crown (0) to the soles (1). Contours are mirrored for the left.

const pts = (...xy) => {
  const out = [];
  for (let i = 0; i < xy.length; i += 2) out.push(Object.freeze([xy[i], xy[i + 1]]));
  return Object.freeze(out);
};
const contour = (name, points, faint = false) => Object.freeze({ name, points, faint });

export const HEAD = Object.freeze({ x: 0, y: 0.062, rx: 0.042, ry: 0.060 });

export const CONTOURS = Object.freeze([
  contour('jaw', pts(0.038, 0.085, 0.030, 0.105, 0.016, 0.119, 0, 0.123)),
  contour('arm', pts(0.024, 0.112, 0.030, 0.132, 0.034, 0.150, 0.058, 0.158, 0.092, 0.163, 0.116, 0.172,
    0.132, 0.198, 0.146, 0.243, 0.157, 0.293, 0.171, 0.348, 0.187, 0.404, 0.201, 0.449, 0.211, 0.474)),
  contour('hand', pts(0.211, 0.474, 0.219, 0.489, 0.216, 0.501, 0.203, 0.504, 0.190, 0.492, 0.180, 0.468)),
  contour('inner arm', pts(0.093, 0.213, 0.109, 0.252, 0.124, 0.301, 0.140, 0.352, 0.157, 0.403, 0.170, 0.442,
    0.180, 0.468)),
  contour('torso', pts(0.093, 0.213, 0.089, 0.252, 0.079, 0.300, 0.071, 0.340, 0.076, 0.382, 0.089, 0.422,
    0.097, 0.455)),
  contour('outer leg', pts(0.097, 0.455, 0.099, 0.502, 0.091, 0.560, 0.076, 0.640, 0.064, 0.708, 0.059, 0.748,
    0.064, 0.798, 0.056, 0.858, 0.047, 0.918, 0.045, 0.944)),
  contour('inner leg', pts(0.013, 0.508, 0.031, 0.560, 0.039, 0.622, 0.031, 0.700, 0.027, 0.742, 0.031, 0.798,
    0.025, 0.870, 0.023, 0.940)),
  contour('foot', pts(0.045, 0.944, 0.054, 0.964, 0.078, 0.978, 0.072, 0.986, 0.032, 0.987, 0.023, 0.960,
    0.023, 0.940)),
  contour('clavicle', pts(0.014, 0.168, 0.064, 0.175, 0.108, 0.170), true),
  contour('chest', pts(0.016, 0.238, 0.058, 0.256, 0.090, 0.244), true),
  contour('waist', pts(0.008, 0.340, 0.038, 0.346), true),
]);

const node = (name, x, y) => Object.freeze({ name, x, y });

/** Body nodes; 0–6 are the axial nodes. */
export const NODES = Object.freeze([
  node('crown', 0, 0.008), node('brow', 0, 0.072), node('throat', 0, 0.143), node('heart', 0, 0.268),
  node('solar', 0, 0.358), node('lower', 0, 0.448), node('root', 0, 0.512),
  node('left shoulder', -0.116, 0.172), node('right shoulder', 0.116, 0.172),
  node('left palm', -0.203, 0.492), node('right palm', 0.203, 0.492),
  node('left sole', -0.048, 0.965), node('right sole', 0.048, 0.965),
]);

export const AXIAL_NODES = 7;

/** Meridian paths as node index lists. */
export const MERIDIANS = Object.freeze([
  [0, 1, 2, 3, 4, 5, 6], [2, 7, 9], [2, 8, 10], [6, 11], [6, 12], [1, 7, 3], [1, 8, 3],
].map((p) => Object.freeze(p)));
