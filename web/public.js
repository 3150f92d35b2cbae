// The public pages' one module: renders the shared blocks and arms the enquiry links.
import { renderBlocks, configureEnquiry, heroFallback } from './src/public/blocks.js';

// The web build writes the configured enquiry address in place of this placeholder.
const ENQUIRY_TARGET = '__ULMA_ENQUIRY__';
const HERO_FALLBACK = '/assets/brand/hero-fallback.svg';

const page = document.body.getAttribute('data-page') || '/';
renderBlocks(document, { page });
configureEnquiry(document, ENQUIRY_TARGET);
for (const img of document.querySelectorAll('img[data-hero]')) heroFallback(img, HERO_FALLBACK);
