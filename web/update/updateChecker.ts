// Asks the central server whether a newer version of this client has been
// published. The check never throws: every failure is a result "ERROR".

import { APP_VERSION, compareVersions } from './versions';

type UpdatePlatform = 'windows' | 'macos';
type UpdateStatus = 'AVAILABLE' | 'CURRENT' | 'ERROR';

export interface UpdateCheckResult {
  currentVersion: string;
  status: UpdateStatus;
  availableVersion?: string;
  downloadUrl?: string;
}

export type Fetcher = (input: string, init?: RequestInit) => Promise<Response>;

const MANIFEST_TIMEOUT_MS = 10000;
const SEPARATOR = ' · ';

export function detectPlatform(userAgent: string): UpdatePlatform {
  return /mac os x|macintosh/i.test(userAgent) ? 'macos' : 'windows';
}

class ManifestError extends Error {}

function isObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/** The published version for this platform: its artifact's, else the manifest's. */
function publishedVersion(manifest: unknown, platform: UpdatePlatform): string {
  if (!isObject(manifest)) throw new ManifestError('manifest is not an object');
  let version: unknown = manifest.version;
  const artifacts = manifest.artifacts;
  if (artifacts !== undefined && artifacts !== null) {
    if (!Array.isArray(artifacts)) throw new ManifestError('artifacts is not a list');
    if (!artifacts.every(isObject)) throw new ManifestError('an artifact is not an object');
    const own = artifacts.find((artifact) => artifact.platform === platform);
    if (own && own.version !== undefined && own.version !== null) version = own.version;
  }
  if (typeof version !== 'string' || version === '') throw new ManifestError('no version');
  return version;
}

export class UpdateChecker {
  constructor(
    readonly apiBaseUrl: string,
    private readonly fetcher: Fetcher = (input, init) => fetch(input, init),
    readonly platform: UpdatePlatform = detectPlatform(typeof navigator !== 'undefined' ? navigator.userAgent : ''),
    readonly currentVersion: string = APP_VERSION,
  ) {}

  async check(): Promise<UpdateCheckResult> {
    const currentVersion = this.currentVersion;
    let origin: string;
    try {
      origin = new URL(this.apiBaseUrl).origin;
    } catch {
      return { currentVersion, status: 'ERROR' };
    }
    // Schemes without a network origin (for example "localhost:3001/api",
    // read as the scheme "localhost:") have no manifest to ask for.
    if (origin === 'null') return { currentVersion, status: 'ERROR' };
    const downloadUrl = `${origin}/downloads`;

    const controller = new AbortController();
    let timer: ReturnType<typeof setTimeout> | undefined;
    // The limit holds even for a fetcher that ignores the abort signal.
    const timedOut = new Promise<never>((_, reject) => {
      timer = setTimeout(() => {
        controller.abort();
        reject(new ManifestError('timed out'));
      }, MANIFEST_TIMEOUT_MS);
    });
    const fetchManifest = async (): Promise<unknown> => {
      const response = await this.fetcher(`${origin}/downloads/manifest.json`, {
        cache: 'no-store',
        credentials: 'omit',
        signal: controller.signal,
      });
      if (response.status < 200 || response.status > 299) throw new ManifestError(`status ${response.status}`);
      return JSON.parse(await response.text());
    };
    try {
      const manifest = await Promise.race([fetchManifest(), timedOut]);
      const version = publishedVersion(manifest, this.platform);
      if (compareVersions(version, currentVersion) > 0) {
        return { currentVersion, status: 'AVAILABLE', availableVersion: version, downloadUrl };
      }
      return { currentVersion, status: 'CURRENT', downloadUrl };
    } catch {
      return { currentVersion, status: 'ERROR', downloadUrl };
    } finally {
      clearTimeout(timer);
    }
  }
}

/** The short version label of the diagnostics strip. */
export function updateLabel(result: UpdateCheckResult | null | undefined): string {
  if (result == null) return `${APP_VERSION}${SEPARATOR}verificando`;
  switch (result.status) {
    case 'AVAILABLE':
      return `${result.currentVersion}${SEPARATOR}nova ${result.availableVersion}`;
    case 'CURRENT':
      return `${result.currentVersion}${SEPARATOR}em dia`;
    case 'ERROR':
      return `${result.currentVersion}${SEPARATOR}não verificada`;
    default:
      return result.currentVersion;
  }
}
