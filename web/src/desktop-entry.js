// The instrument page's one module script.
import { bootInstrument } from './foundation/boot.js';

bootInstrument({ load: () => import('./instrument/main.js') });
