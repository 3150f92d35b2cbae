// Loaded as a module by the self-test: proves module scripts are served with a script type.
export const PROBE = 'module-loaded';
