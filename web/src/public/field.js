// A dipole-field hero: field lines between two poles, drawn with one path. Not wired to a page.

/** Field direction at (x, y) for poles at ±d on the x axis (unit charges of opposite sign). */
export function dipoleField(x, y, d = 1) {
  const ax = x - d, bx = x + d;
  const ra = Math.hypot(ax, y) ** 3 || 1e-9;
  const rb = Math.hypot(bx, y) ** 3 || 1e-9;
  return { fx: ax / ra - bx / rb, fy: y / ra - y / rb };
}

/** Traces one line from a start point along the field; returns its points. */
export function traceLine(x0, y0, { d = 1, step = 0.02, maxSteps = 600, bound = 4 } = {}) {
  const points = [[x0, y0]];
  let x = x0, y = y0;
  for (let i = 0; i < maxSteps; i++) {
    const { fx, fy } = dipoleField(x, y, d);
    const m = Math.hypot(fx, fy);
    if (!(m > 0) || !Number.isFinite(m)) break;
    x += (fx / m) * step;
    y += (fy / m) * step;
    points.push([x, y]);
    if (Math.hypot(x + d, y) < step || Math.abs(x) > bound || Math.abs(y) > bound) break;
  }
  return points;
}

/** Draws the field lines, breathing slowly with t (seconds). */
export function drawDipoleField(ctx, width, height, t = 0, { lines = 18, colour = '#232c73' } = {}) {
  const scale = Math.min(width, height) / 5;
  const d = 1 + 0.05 * Math.sin(t * 0.2);
  ctx.clearRect(0, 0, width, height);
  ctx.beginPath();
  for (let i = 0; i < lines; i++) {
    const a = (2 * Math.PI * (i + 0.5)) / lines;
    const pts = traceLine(d + 0.05 * Math.cos(a), 0.05 * Math.sin(a), { d });
    pts.forEach(([x, y], k) => {
      const px = width / 2 + x * scale, py = height / 2 + y * scale;
      if (k === 0) ctx.moveTo(px, py); else ctx.lineTo(px, py);
    });
  }
  ctx.strokeStyle = colour;
  ctx.lineWidth = 1;
  ctx.stroke();
}
