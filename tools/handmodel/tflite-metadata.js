// Gives a TFLite model the image-input metadata the hand-landmark runtime asks of a float32
// input: RGB, normalised with mean 0 and std 255 (pixels to 0..1). The runtime refuses the
// model without it. The original model bytes are kept whole: a new root table, a new buffer
// list and a new metadata list are written in front of them and refer back into them.
import * as flatbuffers from 'flatbuffers';

const ALIGN = 16; // the largest alignment a TFLite buffer asks for; the old bytes keep theirs
const METADATA_NAME = 'TFLITE_METADATA';

// ModelMetadata (identifier "M001") with one subgraph and one RGB image input tensor.
export function imageInputMetadata({ name, mean = 0, std = 255 }) {
  const b = new flatbuffers.Builder(512);
  const floats = (values) => {
    b.startVector(4, values.length, 4);
    for (let i = values.length - 1; i >= 0; i--) b.addFloat32(values[i]);
    return b.endVector();
  };
  const tables = (offsets) => {
    b.startVector(4, offsets.length, 4);
    for (let i = offsets.length - 1; i >= 0; i--) b.addOffset(offsets[i]);
    return b.endVector();
  };
  const meanV = floats([mean]);
  const stdV = floats([std]);
  b.startObject(2); // NormalizationOptions { mean, std }
  b.addFieldOffset(0, meanV, 0);
  b.addFieldOffset(1, stdV, 0);
  const norm = b.endObject();
  b.startObject(2); // ProcessUnit { options_type, options }
  b.addFieldInt8(0, 1, 0); // NormalizationOptions
  b.addFieldOffset(1, norm, 0);
  const unit = b.endObject();
  b.startObject(2); // ImageProperties { color_space, default_size }
  b.addFieldInt8(0, 1, 0); // RGB
  const image = b.endObject();
  b.startObject(3); // Content { content_properties_type, content_properties, range }
  b.addFieldInt8(0, 2, 0); // ImageProperties
  b.addFieldOffset(1, image, 0);
  const content = b.endObject();
  const tensorName = b.createString('image');
  const units = tables([unit]);
  b.startObject(7); // TensorMetadata
  b.addFieldOffset(0, tensorName, 0);
  b.addFieldOffset(3, content, 0);
  b.addFieldOffset(4, units, 0);
  const tensor = b.endObject();
  const inputs = tables([tensor]);
  b.startObject(9); // SubGraphMetadata
  b.addFieldOffset(2, inputs, 0);
  const subgraph = b.endObject();
  const modelName = b.createString(String(name));
  const subgraphs = tables([subgraph]);
  const parser = b.createString('1.0.0');
  b.startObject(8); // ModelMetadata
  b.addFieldOffset(0, modelName, 0);
  b.addFieldOffset(3, subgraphs, 0);
  b.addFieldOffset(7, parser, 0);
  b.finish(b.endObject(), 'M001');
  return b.asUint8Array().slice();
}

// Reads a table's fields: slot → absolute position of the field, or absent.
function tableFields(view, table) {
  const vtable = table - view.getInt32(table, true);
  const vsize = view.getUint16(vtable, true);
  const fields = [];
  for (let slot = 0; 4 + 2 * slot < vsize; slot++) {
    const at = view.getUint16(vtable + 4 + 2 * slot, true);
    fields.push(at ? table + at : null);
  }
  return fields;
}
const deref = (view, pos) => pos + view.getUint32(pos, true);
function vectorTargets(view, fieldPos) {
  if (fieldPos === null || fieldPos === undefined) return [];
  const v = deref(view, fieldPos);
  const n = view.getUint32(v, true);
  return Array.from({ length: n }, (_, i) => deref(view, v + 4 + 4 * i));
}
function readString(view, pos) {
  const n = view.getUint32(pos, true);
  return new TextDecoder().decode(new Uint8Array(view.buffer, view.byteOffset + pos + 4, n));
}

// Model fields (TFLite schema): 0 version, 1 operator_codes, 2 subgraphs, 3 description,
// 4 buffers, 5 metadata_buffer, 6 metadata, 7 signature_defs.
const MODEL_SLOTS = 8;
const BUFFERS = 4;
const METADATA = 6;

/** The model with `metadata` attached as its TFLITE_METADATA (any earlier one is replaced). */
export function withMetadata(model, metadata) {
  const src = model instanceof Uint8Array ? model : new Uint8Array(model);
  const view = new DataView(src.buffer, src.byteOffset, src.byteLength);
  if (src.length < 8 || new TextDecoder().decode(src.subarray(4, 8)) !== 'TFL3') {
    throw new Error('not a TFLite model (no TFL3 identifier)');
  }
  const root = view.getUint32(0, true);
  const fields = tableFields(view, root);
  const buffers = vectorTargets(view, fields[BUFFERS]);
  for (const buf of buffers) {
    const f = tableFields(view, buf);
    if (f[1] !== null && f[1] !== undefined && view.getBigUint64(f[1], true) !== 0n) {
      throw new Error('the model keeps buffers outside its flatbuffer; moving it would break them');
    }
  }
  const oldMeta = vectorTargets(view, fields[METADATA])
    .filter((m) => readString(view, deref(view, tableFields(view, m)[0])) !== METADATA_NAME);

  // The head, written front to back; references forward into the head are patched when
  // their target is placed, references into the old model once the head's length is known.
  const head = [];
  let size = 0;
  const oldRefs = [];
  const u8 = (n) => { const at = size; for (let i = 0; i < n; i++) head.push(0); size += n; return at; };
  const put32 = (at, v) => { for (let i = 0; i < 4; i++) head[at + i] = (v >>> (8 * i)) & 0xff; };
  const put16 = (at, v) => { head[at] = v & 0xff; head[at + 1] = (v >>> 8) & 0xff; };
  const align = (n, extra = 0) => { while ((size + extra) % n) u8(1); };
  const refTo = (at, target) => put32(at, target - at);

  const rootAt = u8(4);
  'TFL3'.split('').forEach((c) => head.push(c.charCodeAt(0)));
  size += 4;
  // Model vtable and table: every present field copied, as a scalar or a reference back.
  const present = fields.slice(0, MODEL_SLOTS).map((p, slot) => (slot === BUFFERS || slot === METADATA ? true : p !== null && p !== undefined));
  const vt = u8(4 + 2 * MODEL_SLOTS);
  align(4);
  const table = u8(4 + 4 * MODEL_SLOTS);
  put16(vt, 4 + 2 * MODEL_SLOTS);
  put16(vt + 2, 4 + 4 * MODEL_SLOTS);
  put32(table, table - vt);
  refTo(rootAt, table);
  const slotAt = (slot) => table + 4 + 4 * slot;
  for (let slot = 0; slot < MODEL_SLOTS; slot++) {
    if (!present[slot]) continue;
    put16(vt + 4 + 2 * slot, 4 + 4 * slot);
    if (slot === BUFFERS || slot === METADATA) continue;
    if (slot === 0) put32(slotAt(0), view.getUint32(fields[0], true));
    else oldRefs.push({ at: slotAt(slot), target: deref(view, fields[slot]) });
  }
  const vector = (targets) => { // a vector of references; returns the element positions
    align(4);
    const at = u8(4 + 4 * targets.length);
    put32(at, targets.length);
    return Array.from({ length: targets.length }, (_, i) => at + 4 + 4 * i);
  };
  align(4);
  refTo(slotAt(BUFFERS), size);
  const bufferSlots = vector([...buffers, null]);
  buffers.forEach((t, i) => oldRefs.push({ at: bufferSlots[i], target: t }));
  align(4);
  refTo(slotAt(METADATA), size);
  const metaSlots = vector([...oldMeta, null]);
  oldMeta.forEach((t, i) => oldRefs.push({ at: metaSlots[i], target: t }));
  // Metadata { name, buffer }
  const mvt = u8(8);
  put16(mvt, 8); put16(mvt + 2, 12); put16(mvt + 4, 4); put16(mvt + 6, 8);
  const mtable = u8(12);
  put32(mtable, mtable - mvt);
  put32(mtable + 8, buffers.length);
  refTo(metaSlots[oldMeta.length], mtable);
  // Buffer { data }
  const bvt = u8(6);
  put16(bvt, 6); put16(bvt + 2, 8); put16(bvt + 4, 4);
  align(4);
  const btable = u8(8);
  put32(btable, btable - bvt);
  refTo(bufferSlots[buffers.length], btable);
  const nameBytes = new TextEncoder().encode(METADATA_NAME);
  align(4);
  refTo(mtable + 4, size);
  const str = u8(4 + nameBytes.length + 1);
  put32(str, nameBytes.length);
  nameBytes.forEach((c, i) => { head[str + 4 + i] = c; });
  align(ALIGN, 4);
  refTo(btable + 4, size);
  const data = u8(4 + metadata.length);
  put32(data, metadata.length);
  metadata.forEach((c, i) => { head[data + 4 + i] = c; });
  align(ALIGN);
  const shift = size;
  for (const { at, target } of oldRefs) refTo(at, shift + target);
  const out = new Uint8Array(shift + src.length);
  out.set(head, 0);
  out.set(src, shift);
  return out;
}

/** The metadata a model carries, or null: for checks and tests. */
export function readMetadata(model) {
  const view = new DataView(model.buffer, model.byteOffset, model.byteLength);
  const fields = tableFields(view, view.getUint32(0, true));
  const buffers = vectorTargets(view, fields[BUFFERS]);
  for (const m of vectorTargets(view, fields[METADATA])) {
    const f = tableFields(view, m);
    if (readString(view, deref(view, f[0])) !== METADATA_NAME) continue;
    const index = view.getUint32(f[1], true);
    const data = deref(view, tableFields(view, buffers[index])[0]);
    return model.subarray(data + 4, data + 4 + view.getUint32(data, true));
  }
  return null;
}
