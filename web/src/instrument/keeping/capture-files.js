// The names and receipts of what the instrument files: takes, mixes, stems archives, plates
// and exported moments. Pure: the time comes in.

/** An ISO time as a file stamp: ":" and "." become "-", cut to 19 characters. */
export function fileStamp(time) {
  const iso = typeof time === 'string' ? time : new Date(time).toISOString();
  return iso.replace(/[:.]/g, '-').slice(0, 19);
}

export const takeName = (now) => `rararevi-take-${fileStamp(now)}.wav`;
export const mixName = (now) => `rararevi-mix-${fileStamp(now)}.wav`;
export const stemsName = (now) => `rararevi-stems-${fileStamp(now)}.zip`;
/** A plate is named by its own issue time, not by the time of filing. */
export const plateName = (plate) => `rararevi-plate-${fileStamp(plate.issued)}.json`;

/** An exported moment's file: the name's runs of other characters as one "_", then its id. */
export function ulmaName(entry) {
  const base = String(entry.name ?? '').replace(/[^A-Za-z0-9_-]+/g, '_');
  return `${base}-${entry.id}.ulma`;
}

/** The saved name a host answer (or a download record) stands for. */
export const savedName = (saved, fallback) => (saved && typeof saved.name === 'string' && saved.name ? saved.name : fallback);

/** "FILED AS name" when the host chose another name, else "FILED · name". */
export function receipt(saved, fallback) {
  const name = savedName(saved, fallback);
  return saved && saved.renamed ? `FILED AS ${name}` : `FILED · ${name}`;
}
