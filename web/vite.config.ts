/// <reference types="vitest/config" />
import { build, defineConfig, runnerImport, type Rolldown } from 'vite';
import react from '@vitejs/plugin-react';
import { readdirSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

// The brand images keep their names and live under /brand/ of the built page
// (made by scripts/make-brand.mjs).
const brandFolder = fileURLToPath(new URL('./brand/', import.meta.url));
function brandImages() {
  return {
    name: 'pdv-brand-images',
    apply: 'build' as const,
    generateBundle(this: { emitFile(file: { type: 'asset'; fileName: string; source: Uint8Array }): string }) {
      for (const name of readdirSync(brandFolder).filter((file) => file.endsWith('.png'))) {
        this.emitFile({ type: 'asset', fileName: `brand/${name}`, source: readFileSync(brandFolder + name) });
      }
    },
  };
}

// The host's bridge script (native/bridgeScriptMain.ts), built alone into one
// classic script, since the host injects it at document start as a user
// script, where no module can load: host/bridge.js of the built page, beside
// host/bridge-wire.json, the addresses and sizes it was built with, which
// the host's build checks against its own (cmake/embed_bridge_script.mjs);
// the handler the script asks for is read from the script itself there.
// The host embeds both apart from the page's files; neither is served.
const bridgeEntry = fileURLToPath(new URL('./native/bridgeScriptMain.ts', import.meta.url));
const longTextsModule = fileURLToPath(new URL('./native/longTexts.ts', import.meta.url));
function bridgeScript() {
  return {
    name: 'pdv-bridge-script',
    apply: 'build' as const,
    async generateBundle(this: { emitFile(file: { type: 'asset'; fileName: string; source: string }): string }) {
      const built = (await build({
        configFile: false,
        logLevel: 'warn',
        build: {
          write: false,
          target: 'es2022',
          lib: { entry: bridgeEntry, formats: ['iife'], name: 'pdvBridge', fileName: () => 'bridge.js' },
        },
      })) as Rolldown.RolldownOutput[] | Rolldown.RolldownOutput;
      const [output] = Array.isArray(built) ? built : [built];
      const chunk = output?.output.find((file) => file.type === 'chunk');
      if (chunk === undefined) throw new Error('the bridge script was not built');
      this.emitFile({ type: 'asset', fileName: 'host/bridge.js', source: chunk.code });
      const { module: wireOf } = await runnerImport<typeof import('./native/longTexts')>(longTextsModule);
      const { ANSWER_PATH, LONG_TEXT, UPLOAD_MARK_HEADER, UPLOAD_MARK_VALUE, UPLOAD_PATH } = wireOf;
      const wire = { longText: LONG_TEXT, uploadPath: UPLOAD_PATH, answerPath: ANSWER_PATH,
        uploadMarkHeader: UPLOAD_MARK_HEADER, uploadMarkValue: UPLOAD_MARK_VALUE };
      this.emitFile({ type: 'asset', fileName: 'host/bridge-wire.json', source: JSON.stringify(wire, null, 2) + '\n' });
    },
  };
}

// One module script and one style sheet under assets/, referenced relatively,
// so the host can embed the built folder and serve it under its own origin;
// beside them the module script of the offline catalogue's worker
// (assets/catalogueWorker-[hash].js), which the page starts from its own
// origin, so the policy's 'self' admits it.
export default defineConfig({
  base: './',
  plugins: [react(), brandImages(), bridgeScript()],
  publicDir: false,
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsDir: 'assets',
    cssCodeSplit: false,
    modulePreload: false,
    assetsInlineLimit: 0,
    rolldownOptions: {
      output: {
        codeSplitting: false,
        entryFileNames: 'assets/index-[hash].js',
        assetFileNames: (asset) =>
          asset.names.some((name) => name.endsWith('.css'))
            ? 'assets/index-[hash][extname]'
            : 'assets/[name]-[hash][extname]',
      },
    },
  },
  worker: {
    format: 'es',
    rolldownOptions: {
      output: {
        codeSplitting: false,
        entryFileNames: 'assets/[name]-[hash].js',
      },
    },
  },
  test: {
    environment: 'happy-dom',
    include: ['**/*.test.ts', '**/*.test.tsx'],
    exclude: ['node_modules/**', 'dist/**'],
    restoreMocks: true,
    // Some tests wait on real sockets and real time-outs (the 3 s health check
    // against a slow server), and the chromium tests bundle their page and
    // start a browser before they begin: on two busy cores the 5 s default is
    // far too tight. A test ends when it is done, so the limit costs nothing.
    testTimeout: 120_000,
    hookTimeout: 120_000,
    setupFiles: ['./test/setup/quietPageConsole.ts', './test/setup/waitLimits.ts', './test/setup/layoutStandIn.ts'],
    unstubGlobals: true,
  },
});
