// Lint of the page, its tests, scripts and test servers. Type-aware rules come
// from the same tsconfig as the type check; the hooks plugin's recommended
// rules are all errors, since a missing effect dependency, a hook called
// conditionally or a ref read while drawing is exactly the kind of fault a
// timer or a subscription of the screens would hide.
import js from '@eslint/js';
import { createNodeResolver, importX } from 'eslint-plugin-import-x';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

const hooksRulesAsErrors = Object.fromEntries(
  Object.keys(reactHooks.configs.recommended.rules).map((rule) => [rule, 'error']),
);

export default tseslint.config(
  { ignores: ['dist/**', 'node_modules/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommendedTypeChecked,
  {
    languageOptions: {
      ecmaVersion: 2023,
      sourceType: 'module',
      globals: { ...globals.browser, ...globals.node },
      parserOptions: {
        projectService: true,
        tsconfigRootDir: import.meta.dirname,
      },
    },
    plugins: { 'react-hooks': reactHooks },
    rules: {
      ...hooksRulesAsErrors,
      // Unused names are the type check's job (noUnusedLocals/Parameters);
      // an underscore marks a parameter kept for its position.
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
      // A function that keeps a promise-returning contract (the browser-storage
      // store, an adapter, a fake) is async by signature even when it has
      // nothing to wait for.
      '@typescript-eslint/require-await': 'off',
      // Open unions such as 'OPEN' | 'CLOSED' | string name the values the ERP
      // and the host are known to send while accepting any other text.
      '@typescript-eslint/no-redundant-type-constituents': 'off',
    },
  },
  {
    // Tests read answers as JSON, spy on methods and stand in for the host's
    // bridge, which rejects with the bare message text rather than an Error
    // (invokeCommand makes it one).
    files: ['**/*.test.{ts,tsx}', 'test/**'],
    rules: {
      '@typescript-eslint/no-unsafe-assignment': 'off',
      '@typescript-eslint/no-unsafe-member-access': 'off',
      '@typescript-eslint/no-unsafe-argument': 'off',
      '@typescript-eslint/no-unsafe-call': 'off',
      '@typescript-eslint/no-unsafe-return': 'off',
      '@typescript-eslint/unbound-method': 'off',
      '@typescript-eslint/only-throw-error': 'off',
      '@typescript-eslint/prefer-promise-reject-errors': 'off',
    },
  },
  {
    // Plain JavaScript (scripts, test servers): the type-aware rules that need
    // declared types would only restate what checkJs already reports.
    files: ['**/*.{js,mjs}'],
    ...tseslint.configs.disableTypeChecked,
  },
  ...folderDirection(),
  {
    // No module reaches itself again through what it imports, types included:
    // a shared type or change lives in the lower module, not beside its user.
    files: ['**/*.{ts,tsx,js,mjs}'],
    rules: { 'import-x/no-cycle': ['error', { includeTypes: true }] },
  },
);

// ---------------------------------------------------------------------------
// The folder direction: a folder imports only the folders below it. Bottom
// up: native, api, update, devices, ui (what the screens share), then pos
// and settings (neither imports the other), then shell. styles stands alone:
// only entries load the sheet (src/, and the pages of the real-engine tests
// under a browser/ folder).
// Test fixtures under test/ serve tests only: the page's code never imports
// them, while a folder's tests and their harnesses may. Tests otherwise keep
// the direction of the code beside them.
// ---------------------------------------------------------------------------

function folderDirection() {
  const levels = [['native'], ['api'], ['update'], ['devices'], ['ui'], ['pos', 'settings'], ['shell']];
  const order = 'native → api → update → devices → ui → pos | settings → shell';
  const directionZones = levels.flatMap((level, index) =>
    level.map((folder) => ({
      target: `./${folder}`,
      from: [
        ...level.filter((other) => other !== folder),
        ...levels.slice(index + 1).flat(),
        'src',
      ].map((other) => `./${other}`),
      message: `${folder}/ imports only the folders below it (${order}); a type two folders share lives in the lower one.`,
    })),
  );
  const pageFolders = levels.flat().map((folder) => `./${folder}`);
  const codeOnlyZones = [
    { target: pageFolders, from: './styles', message: 'styles/ stands alone: only the entries (src/, browser/ test pages) load the style sheet.' },
    { target: pageFolders, from: './test', message: 'test/ holds test fixtures: only tests and their harnesses import them.' },
  ];
  /** @param {object[]} zones @returns {import('eslint').Linter.RulesRecord} */
  const rule = (zones) => ({
    'import-x/no-restricted-paths': ['error', { basePath: import.meta.dirname, zones }],
  });
  return [
    {
      files: ['**/*.{ts,tsx,js,mjs}'],
      plugins: { 'import-x': importX },
      settings: {
        'import-x/resolver-next': [createNodeResolver({ extensions: ['.ts', '.tsx', '.mjs', '.js'] })],
        // The modules the plugin reads for their imports (no-cycle follows them).
        'import-x/extensions': ['.ts', '.tsx', '.mjs', '.js'],
      },
      rules: rule(directionZones),
    },
    {
      // The page's own code: everything but tests, their harnesses and fixtures, and the test pages.
      files: ['**/*.{ts,tsx,js,mjs}'],
      ignores: ['**/*.test.{ts,tsx}', '**/testing/**', '**/browser/**', 'test/**'],
      rules: rule([...directionZones, ...codeOnlyZones, ...counterAreaZones()]),
    },
  ];
}

// ---------------------------------------------------------------------------
// The counter's areas, in the same way: an area of pos/ imports only the
// areas below it. Bottom up: the payment rows and the offline catalogue; the
// counter's store, context and named changes (workspace/); the outbox and the
// calculator; cash, discount and payment (finalize/); the sale, which opens
// the payment and the discount; the history, which reaches the sale and the
// payment's receipts; and the screen itself, the files of pos/ beside
// PosWorkspace.tsx. Like the code-only zones, these hold for the page's own
// code: tests, harnesses and fixtures may reach across.
// ---------------------------------------------------------------------------

function counterAreaZones() {
  const levels = [['payment', 'offline'], ['workspace'], ['outbox', 'calculator'], ['cash', 'discount', 'finalize'], ['sale'], ['history']];
  const order = 'payment | offline → workspace → outbox | calculator → cash | discount | finalize → sale → history → the screen';
  return levels.flatMap((level, index) =>
    level.map((area) => ({
      target: `./pos/${area}/**`,
      from: [...level.filter((other) => other !== area), ...levels.slice(index + 1).flat()].map((other) => `./pos/${other}/**`).concat('./pos/*.{ts,tsx}'),
      message: `pos/${area}/ imports only the areas below it (${order}); a type or change two areas share lives in the lower one.`,
    })),
  );
}
