// Stand-in for the instrument module until the instrument page lands: it only marks the boot
// done, as the instrument does once its lenses are built.
import { markBooted } from './runtime/boot.js';

markBooted();
