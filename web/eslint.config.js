// Lint of the page, its tests, scripts and test servers. Type-aware rules come
// from the same tsconfig as the type check; the hooks plugin's recommended
// rules are all errors, since a missing effect dependency, a hook called
// conditionally or a ref read while drawing is exactly the kind of fault a
// timer or a subscription of the screens would hide.
import js from '@eslint/js';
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
    // Tests read answers as JSON, spy on methods and stand in for the host,
    // which rejects with the bare message text rather than an Error.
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
);
