// The counter's store and context for the screen's life: the store is made
// once and loaded again whenever the ERP, the terminal, the connection or the
// snapshot changes; the connection and the snapshot are the shell's, read
// from its store.
// Scanned codes go through one queue per context, in the order read.

import { useEffect, useMemo, useRef, useState } from 'react';
import { readUnsettledPayerAttempt } from '../devices';
import { readPendingPayerAttempt } from './finalize/payerAttempt';
import { scanCode } from './sale/saleFlows';
import { createScanQueue } from './sale/scanQueue';
import { createCounterContext, createCounterHolders, type CounterContext } from './workspace/counterContext';
import { createCounterStore } from './workspace/counterState';
import { reloadCounter } from './workspace/loadPosContext';
import { shellFact, useShellFact } from './workspace/shellFacts';
import type { PosWorkspaceProps } from './workspace/workspaceTypes';

const focusSearch = () => requestAnimationFrame(() => document.getElementById('pos-search')?.focus());
const now = () => new Date();
const newId = () => crypto.randomUUID();
export function useCounter(props: PosWorkspaceProps): CounterContext {
  const { api, store, onNotice, shell, catalogue } = props;
  const { terminalId, companyId, businessUnitId } = props.ids;
  const { userId, deviceId } = props.identity;
  const [counter] = useState(createCounterStore);
  const [holders] = useState(createCounterHolders);
  const context = useMemo(
    () =>
      createCounterContext(
        { api, store, terminalId, companyId, businessUnitId, identity: { userId, deviceId }, shell, catalogue, showNotice: onNotice, focusSearch, now, newId, readUnsettledPayerAttempt },
        counter,
        holders,
      ),
    [api, store, terminalId, companyId, businessUnitId, userId, deviceId, shell, catalogue, onNotice, counter, holders],
  );
  const online = useShellFact(shell, shellFact.online);
  const snapshot = useShellFact(shell, shellFact.snapshot);
  const tef = useShellFact(shell, shellFact.tef);

  // Deferred, so a burst of changes loads once.
  useEffect(() => {
    let current = true;
    queueMicrotask(() => {
      if (current) void reloadCounter(context);
    });
    return () => {
      current = false;
    };
  }, [context, online, snapshot]);

  // The pending Payer attempt is read at start and whenever the card terminal changes.
  useEffect(() => readPendingPayerAttempt(context), [context, tef]);

  const scans = useMemo(() => createScanQueue((code) => scanCode(context, code)), [context]);
  const lastSequence = useRef(0);
  const { barcodeEvent } = props;
  useEffect(() => {
    let current = true;
    queueMicrotask(() => {
      if (!current || barcodeEvent.code === '' || barcodeEvent.sequence <= lastSequence.current) return;
      lastSequence.current = barcodeEvent.sequence;
      scans.push(barcodeEvent.code);
    });
    return () => {
      current = false;
    };
  }, [barcodeEvent, scans]);

  return context;
}
