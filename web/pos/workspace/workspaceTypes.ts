// What App hands to the counter screen, and the small records it builds for it.

import type { CentralApiClient } from '../../api/centralApiClient';
import type { DiscountType } from '../../api/records';
import type { DeviceHealth } from '../../devices';
import type { LocalStore } from '../../native/localStore';
import type { SyncStatus } from '../../native/types';
import type { SnapshotCatalogue } from '../offline/snapshotCatalogue';
import type { ShellFactsReader } from './shellFacts';

export type PosView = 'SALE' | 'CASH' | 'HISTORY';

/** What the counter asks of the offline catalogue: the searches of a snapshot's products. */
export type CatalogueSearch = Pick<SnapshotCatalogue, 'catalogueOf'>;

/** The last code the scanner read: code "" and sequence 0 before the first scan; the shell raises sequence by one per code. */
export interface BarcodeEvent {
  code: string;
  sequence: number;
}

/** Who sells offline: the signed-in user's id ("" without a user) and this device's id. */
export interface OfflineIdentity {
  userId: string;
  deviceId: string;
}

/** The ERP's ids of this terminal and of the company and business unit it sells for. */
export interface TerminalIds {
  terminalId: string;
  /** The configuration's companyId, else the snapshot's, else "". */
  companyId: string;
  businessUnitId: string;
}

/** What the diagnostics strip draws of the shell's state. */
export interface WorkspaceDiagnostics {
  sync: SyncStatus;
  updateLabel: string;
  deviceHealth: readonly DeviceHealth[];
}

export interface PosWorkspaceProps {
  api: CentralApiClient;
  /** The host's store (the outbox, the manager PIN). */
  store: LocalStore;
  ids: TerminalIds;
  identity: OfflineIdentity;
  /** The shell's connection, snapshot, devices and configuration, read from the shell's store where they are used. */
  shell: ShellFactsReader;
  /** The offline catalogue the shell keeps. */
  catalogue: CatalogueSearch;
  barcodeEvent: BarcodeEvent;
  diagnostics: WorkspaceDiagnostics;
  /** The shell's notice bar: the text it shows and how the counter shows another ("" hides it). */
  notice: string;
  onNotice: (text: string) => void;
}

export type PromptType = 'text' | 'number' | 'password';

/** What a caller of askPrompt asks for. */
export interface PromptRequestInput {
  title: string;
  label: string;
  /** "text" when not given. */
  type?: PromptType;
  required: boolean;
}

/** The open prompt, with the resolver of the waiting caller. */
export interface PromptRequest extends PromptRequestInput {
  resolve: (value: string | null) => void;
}

/** What the discount dialog hands back. */
export interface DiscountRequest {
  type: DiscountType;
  /** As typed, the JSON number the ERP receives: percent for MANUAL_PERCENTAGE, reais for MANUAL_AMOUNT. */
  value: number;
}
