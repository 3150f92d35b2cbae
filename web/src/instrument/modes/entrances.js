// The entrances by address key, run once at boot after the autosave restore: a breath practice,
// a generated field, a sealed moment, a staged catalogue field, and the catalogue redirect of the
// play and guide pathways. Each step is guarded: a bad key only leaves the free instrument.
// One entrance wins: the first of breath, generate, m and session (in that order) that opens
// something; the keys after it are not applied. `open=instrument` asks for the instrument
// itself, so the catalogue pathways stay on it.
import { EngineMismatch } from '../../seal/moment.js';
import { isCataloguePath } from '../../foundation/pathway.js';

const OPEN_KEY = 'open';
const OPEN_INSTRUMENT = 'instrument';

// A link that is cut (chat apps shorten long ones) or altered opens the instrument as it was;
// the operator is told, so the field that sounds is never taken for the shared one.
export const UNREADABLE_LINK = Object.freeze({
  message: 'THE OPEN LINK COULD NOT BE READ',
  detail: 'It may have been cut or altered on its way. The instrument opened as it was; ask for the whole link again.',
});

function params(search) {
  try { return new URLSearchParams(search ?? ''); } catch { return new URLSearchParams(); }
}

/**
 * deps: {search, modes, observe, openMoment(token), applyRecipe(recipe), getSession(id), pathway,
 * redirect(), warn(what, error), unreadable(notice) (tells the operator a link could not be read)}. Returns what happened: {generated, moment, staged, redirected}
 * and `holds`: the address brought something onto the page that leaving it would lose.
 */
export function runEntrances(deps) {
  const q = params(deps.search);
  const result = { generated: false, moment: null, staged: false, redirected: false };
  const step = (what, fn) => {
    try { return fn(); } catch (error) {
      deps.warn?.(what, error);
      return undefined;
    }
  };
  if (q.has('breath')) result.generated = step('breath entrance', () => deps.modes.startBreath(q.get('breath'))) === true;
  else if (q.has('generate')) result.generated = step('generate entrance', () => deps.modes.generateRoom(q.get('generate'))) === true;

  if (!result.generated && q.has('m')) {
    const token = q.get('m');
    let recipe = null;
    try {
      recipe = deps.openMoment(token);
    } catch (error) {
      if (error instanceof EngineMismatch) {
        step('refusal', () => deps.observe.showRefusal(token, error));
        result.moment = 'refused';
      } else result.moment = 'unreadable'; // not a token: the free instrument, and a word about it
    }
    if (recipe) {
      const applied = step('moment', () => {
        deps.applyRecipe(recipe);
        return true;
      });
      if (applied) {
        const name = typeof recipe.name === 'string' && recipe.name ? recipe.name : 'A SEALED MOMENT';
        step('moment observe', () => deps.observe.enterChamber(name));
        result.moment = 'opened';
      } else result.moment = 'unreadable';
    }
    if (result.moment === 'unreadable') step('unreadable link', () => deps.unreadable?.(UNREADABLE_LINK));
  }

  const won = result.generated || result.moment === 'opened' || result.moment === 'refused';
  if (!won && q.has('session')) {
    const entry = step('session lookup', () => deps.getSession(q.get('session')));
    if (entry) {
      step('session entrance', () => deps.modes.armSession(entry));
      result.staged = true;
    }
  }

  const addressed = q.has('m') || q.has('generate') || q.has('breath') || q.get(OPEN_KEY) === OPEN_INSTRUMENT;
  if (isCataloguePath(deps.pathway) && !result.staged && !addressed) {
    result.redirected = true;
    step('catalogue redirect', () => deps.redirect());
  }
  result.holds = won || result.staged;
  return result;
}
