// Impulses of the recorded rooms. A room's bytes are fetched once per file and kept for the
// page; decoding is per context, from a copy (decoding detaches its input). A file answered
// with a failure status gives the synthetic room; bytes that do not decode are an error.
import { CHAMBERS, buildImpulse, chamberById, shapeImpulse } from './chamber.js';

const roomBytes = new Map(); // url → Promise<ArrayBuffer | null> (null: a failure status)

function roomUrl(file) {
  return new URL(`../../../${file}`, import.meta.url).href;
}

function fetchRoom(url, fetcher) {
  if (!roomBytes.has(url)) {
    const p = Promise.resolve(fetcher(url)).then((res) => (res && res.ok ? res.arrayBuffer() : null));
    roomBytes.set(url, p);
    // Neither a failure status nor a network error is kept: the next choice asks again.
    p.then((bytes) => { if (!bytes) roomBytes.delete(url); }, () => roomBytes.delete(url));
  }
  return roomBytes.get(url);
}

function decode(ctx, bytes) {
  return new Promise((resolve, reject) => {
    const p = ctx.decodeAudioData(bytes, resolve, reject);
    if (p && typeof p.then === 'function') p.then(resolve, reject);
  });
}

export async function loadRoomImpulse(ctx, id, { fetcher = (url) => globalThis.fetch(url) } = {}) {
  const room = CHAMBERS.find((c) => c.id === id);
  if (!room || !room.file) return buildImpulse(ctx);
  const bytes = await fetchRoom(roomUrl(room.file), fetcher);
  if (!bytes) return buildImpulse(ctx);
  return shapeImpulse(ctx, await decode(ctx, bytes.slice(0)));
}

// An unknown id (also "custom") means the first row, the synthetic room.
export async function getImpulse(ctx, id) {
  const room = chamberById(id);
  if (room.id === 'synth') return buildImpulse(ctx);
  return loadRoomImpulse(ctx, room.id);
}

// For tests: forget the kept bytes.
export function forgetRoomBytes() {
  roomBytes.clear();
}
