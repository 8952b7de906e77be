// The devices folder as one script for the end-to-end run: tests/e2e bundles
// this entry and runs it inside the real window through WebDriver, so its
// scripts reach the adapters without anything being exposed by the product.

import * as devices from '..';

declare global {
  interface Window {
    e2eDevices?: typeof devices;
  }
}

window.e2eDevices = devices;
