// The instrument page's one module script.
import { bootInstrument } from './runtime/boot.js';

bootInstrument({ load: () => import('./main.js') });
