// The counter screen: one component holds the sale screen's state and draws
// the three views (sale, cash, history) between the navigation bar and the
// diagnostics strip. Flows live in their own modules and work on the
// context built here; this file only holds state and wires it.

import { useCallback, useEffect, useRef, useState } from 'react';
import type { CashSession, Customer, PersonType, PosContext, Product, Sale, Seller } from '../api/records';
import { CalculatorDialog } from './calculator/CalculatorDialog';
import { cashSide } from './cash/cashSide';
import { discountSide, useDiscountRequest } from './discount/discountSide';
import { paymentSide } from './finalise/paymentSide';
import { usePaymentState } from './finalise/usePaymentState';
import { catalogueOf } from './offline/offlineCatalogue';
import { CustomerDialog } from './sale/CustomerDialog';
import { registerCustomer, type CustomerForm } from './sale/registerCustomer';
import {
  addProduct,
  changeItemQuantity,
  lineChangesAllowed,
  scanHeldBackMessage,
  searchProducts,
  selectCustomer,
  selectSeller,
  waitForRunningAdd,
} from './sale/saleFlows';
import { cancelCurrentSale, markCurrentAsPreSale, suspendCurrentSale } from './sale/saleStatusFlows';
import { SaleView } from './sale/SaleView';
import { createScanQueue } from './sale/scanQueue';
import { DiagnosticsStrip } from './workspace/DiagnosticsStrip';
import type { WorkspaceFlowContext, WorkspaceHolders } from './workspace/flowContext';
import { fetchPosContext, NO_LOCAL_CATALOGUE_MESSAGE, posContextFromSnapshot } from './workspace/loadPosContext';
import { MessageBars } from './workspace/MessageBars';
import { NavigationBar } from './workspace/NavigationBar';
import { PromptDialog } from './workspace/PromptDialog';
import { runOperation as runWithFrame } from './workspace/runOperation';
import { usePrompt } from './workspace/usePrompt';
import { useNoticeTimer, useOfflineNotice } from './workspace/useNotices';
import { useWorkspaceKeys } from './workspace/useWorkspaceKeys';
import { HistoryScreen } from './history/HistoryScreen';
import { historyScreenProps, returnDialogProps } from './history/historyWiring';
import { ReturnDialog } from './history/ReturnDialog';
import { useHistoryState } from './history/useHistoryState';
import { workspaceHistory } from './history/workspaceHistory';
import type { PosView, PosWorkspaceProps } from './workspace/workspaceTypes';

export type { BarcodeEvent, OfflineIdentity, PosView, PosWorkspaceProps } from './workspace/workspaceTypes';

/** A value in state with a mirror that flows read after a wait (state read then would be stale). */
function useMirroredState<T>(initial: T) {
  const [value, setValue] = useState<T>(initial);
  const mirror = useRef<T>(initial);
  const set = useCallback((next: T) => {
    mirror.current = next;
    setValue(next);
  }, []);
  const read = useCallback(() => mirror.current, []);
  return [value, set, read] as const;
}

export function PosWorkspace(props: PosWorkspaceProps) {
  const { api, terminalId, businessUnitId, online, offlineSnapshot, notice, onNotice } = props;

  const [view, setView] = useState<PosView>('SALE');
  const [, setPosContext, readPosContext] = useMirroredState<PosContext | undefined>(undefined);
  const [cashSession, setCashSession, readCashSession] = useMirroredState<CashSession | undefined>(undefined);
  const [cashHistory, setCashHistory] = useState<CashSession[]>([]);
  const [currentSale, setCurrentSale, readCurrentSale] = useMirroredState<Sale | undefined>(undefined);
  const [salesHistory, setSalesHistory] = useState<Sale[]>([]);
  const [productResults, setProductResults] = useState<Product[]>([]);
  const [customerList, setCustomerList, readCustomerList] = useMirroredState<Customer[]>([]);
  const [sellerList, setSellerList, readSellerList] = useMirroredState<Seller[]>([]);
  const [searchText, setSearchText] = useState('');
  const [busy, setBusy] = useState(false);
  const [errorText, setErrorText] = useState('');
  const [calculatorOpen, setCalculatorOpen] = useState(false);
  const [customerDialogOpen, setCustomerDialogOpen] = useState(false);
  const [customerPersonType, setCustomerPersonType] = useState<PersonType>('INDIVIDUAL');
  // Payment side: the dialogs that hold adds, scans and the screen's keys back while open.
  const [paymentDialogOpen, setPaymentDialogOpen, readPaymentDialogOpen] = useMirroredState(false);
  const [payerRecoveryOpen, setPayerRecoveryOpen, readPayerRecoveryOpen] = useMirroredState(false);
  const [discountDialogOpen, setDiscountDialogOpen] = useState(false);
  // History side: the summary dialog's sale, the return dialog's sale and type.
  const history = useHistoryState();
  const saleDetailOpen = history.historyDetail !== null;
  const prompt = usePrompt();
  const paymentState = usePaymentState(props.hardware.tef);
  const resetPayment = paymentState.reset;
  const discountRequest = useDiscountRequest(setDiscountDialogOpen);

  const holders = useRef<WorkspaceHolders>({
    addingProduct: undefined,
    changingSaleId: undefined,
    finalizing: false,
    localSaleIds: new Set(),
  });
  const lastBarcodeSequence = useRef(0);

  const runOperation = useCallback(
    <T,>(task: () => Promise<T>) =>
      runWithFrame({ setBusy, setError: setErrorText, finalizing: () => holders.current.finalizing }, task),
    [],
  );

  const loadPosContext = useCallback(async () => {
    if (!online) {
      const loaded = posContextFromSnapshot(offlineSnapshot, readCashSession());
      if (loaded === undefined) {
        setErrorText(NO_LOCAL_CATALOGUE_MESSAGE);
        return;
      }
      setPosContext(loaded.posContext);
      setCashSession(loaded.cashSession);
      setCustomerList(loaded.customers);
      setSellerList(loaded.sellers);
      return;
    }
    const loaded = await runOperation(() => fetchPosContext(api, terminalId, businessUnitId));
    if (loaded === undefined) return;
    setPosContext(loaded.posContext);
    setCashSession(loaded.cashSession);
    setCashHistory(loaded.cashHistory ?? []);
    setCustomerList(loaded.customers);
    setSellerList(loaded.sellers);
    setSalesHistory(loaded.salesHistory ?? []);
  }, [api, terminalId, businessUnitId, online, offlineSnapshot, runOperation, readCashSession, setPosContext, setCashSession, setCustomerList, setSellerList]);

  // Reloaded on every change of the ERP, the terminal, the connection or the
  // snapshot; deferred so a burst of changes loads once.
  useEffect(() => {
    let current = true;
    queueMicrotask(() => {
      if (current) void loadPosContext();
    });
    return () => {
      current = false;
    };
  }, [loadPosContext]);

  useNoticeTimer(notice, onNotice);
  useOfflineNotice(online, onNotice);

  const startNewSale = useCallback(() => {
    setCurrentSale(undefined);
    setSearchText('');
    setProductResults([]);
    // The rows, the Payer lock and the fiscal option go with the sale.
    resetPayment();
    setPaymentDialogOpen(false);
    setView('SALE');
    requestAnimationFrame(() => document.getElementById('pos-search')?.focus());
  }, [setCurrentSale, setPaymentDialogOpen, resetPayment]);

  const flowContext: WorkspaceFlowContext = {
    api,
    terminalId,
    companyId: props.companyId,
    businessUnitId,
    online,
    snapshot: offlineSnapshot,
    catalogue: () => catalogueOf(offlineSnapshot),
    identity: props.offlineIdentity,
    holders: holders.current,
    dialogs: () => ({
      paymentDialogOpen: readPaymentDialogOpen(),
      payerRecoveryOpen: readPayerRecoveryOpen(),
      promptOpen: prompt.promptOpen(),
    }),
    sale: readCurrentSale,
    setSale: setCurrentSale,
    cashSession: readCashSession,
    posContext: readPosContext,
    customers: readCustomerList,
    setCustomers: setCustomerList,
    sellers: readSellerList,
    setProductResults,
    setSearchText,
    runOperation,
    askPrompt: prompt.askPrompt,
    setError: setErrorText,
    notify: onNotice,
    loadPosContext,
    startNewSale,
    now: () => new Date(),
    newId: () => crypto.randomUUID(),
  };
  // Scans are handled after a wait: they read the context of the latest render.
  const latestContext = useRef(flowContext);
  useEffect(() => {
    latestContext.current = flowContext;
  });

  // Scans are taken one at a time, in the order read: a code read while an add
  // runs waits for it; one that an open dialog holds back is named on the error bar.
  const [scanQueue] = useState(() =>
    createScanQueue(async (code) => {
      await waitForRunningAdd(latestContext.current);
      const outcome = await searchProducts(latestContext.current, code, { waitForAdd: true });
      if (outcome === 'held') latestContext.current.setError(scanHeldBackMessage(code));
    }),
  );
  const { barcodeEvent } = props;
  useEffect(() => {
    let current = true;
    queueMicrotask(() => {
      if (!current || barcodeEvent.code === '' || barcodeEvent.sequence <= lastBarcodeSequence.current) return;
      lastBarcodeSequence.current = barcodeEvent.sequence;
      scanQueue.push(barcodeEvent.code);
    });
    return () => {
      current = false;
    };
  }, [barcodeEvent, scanQueue]);

  // The payment side takes the offline branch for a local sale whatever the
  // connection (its completion then goes to the outbox), and reads the
  // connection again after every wait.
  const paymentParts = paymentSide({
    flowContext,
    latest: () => latestContext.current,
    state: paymentState,
    hardware: props.hardware,
    configuration: props.configuration,
    busy,
    errorText,
    paymentDialogOpen,
    setPaymentDialogOpen,
    payerRecoveryOpen,
    setPayerRecoveryOpen,
    openCalculator: () => setCalculatorOpen(true),
    addToHistory: (sale) => setSalesHistory((list) => [sale, ...list.filter((entry) => entry.id !== sale.id)]),
    openSaleDetail: async (saleId, resume) => {
      await historySide.openSaleDetail(saleId, resume);
    },
  });
  // F10 and "Finalizar": opens the payment dialog for the current sale.
  const openPayment = paymentParts.openPayment;
  const discountParts = discountSide({ flowContext, latest: () => latestContext.current, state: discountRequest });
  const cashParts = cashSide({
    flowContext,
    hardware: props.hardware,
    busy,
    cashSession,
    setCashSession,
    cashHistory,
    sellerList,
    setView,
  });

  const historySide = workspaceHistory({
    flowContext,
    hardware: props.hardware,
    busy,
    salesHistory,
    state: history,
    setView,
    settlePayerAttempt: paymentParts.settlePayerAttempt,
  });
  const returnDialog = returnDialogProps(historySide);

  const keysBlocked =
    holders.current.finalizing ||
    paymentDialogOpen ||
    payerRecoveryOpen ||
    saleDetailOpen ||
    discountDialogOpen ||
    prompt.promptRequest !== undefined;
  useWorkspaceKeys(keysBlocked, {
    F3: () => setView('SALE'),
    F4: () => setView('CASH'),
    F6: () => {
      setView('HISTORY');
      void loadPosContext();
    },
    F10: () => openPayment(),
  });

  const onQuantity = (lineId: string, quantity: number | undefined) => {
    if (!lineChangesAllowed(flowContext, readCurrentSale())) return;
    void changeItemQuantity(flowContext, lineId, quantity);
  };

  const onRegisterCustomer = async (form: CustomerForm) => {
    if (await registerCustomer(flowContext, form)) setCustomerDialogOpen(false);
  };

  return (
    <div className="pos-workspace">
      <NavigationBar
        view={view}
        cashSession={cashSession}
        onView={(next) => {
          setView(next);
          if (next === 'HISTORY') void loadPosContext();
        }}
        onCalculator={() => setCalculatorOpen(true)}
      />
      <MessageBars errorText={errorText} notice={notice} onCloseError={() => setErrorText('')} onCloseNotice={() => onNotice('')} />
      {view === 'SALE' && (
        <SaleView
          sale={currentSale}
          busy={busy}
          online={online}
          hasCashSession={cashSession !== undefined}
          searchText={searchText}
          productResults={productResults}
          customers={customerList}
          sellers={sellerList}
          onSearchText={setSearchText}
          onSearch={() => void searchProducts(flowContext, searchText)}
          onNewSale={startNewSale}
          onAdd={(product, variantId) => void addProduct(flowContext, product, variantId)}
          onQuantity={onQuantity}
          onFinalize={() => openPayment()}
          onCustomer={(customerId) => void selectCustomer(flowContext, customerId)}
          onNewCustomer={() => {
            setCustomerPersonType('INDIVIDUAL');
            setCustomerDialogOpen(true);
          }}
          onSeller={(sellerId) => void selectSeller(flowContext, sellerId)}
          onDiscount={discountParts.applyDiscount}
          onSuspend={() => void suspendCurrentSale(flowContext)}
          onPreSale={() => void markCurrentAsPreSale(flowContext)}
          onCancel={() => void cancelCurrentSale(flowContext, { loadPayerAttempt: paymentParts.loadPayerAttempt })}
        />
      )}
      {view === 'CASH' && cashParts.cashView}
      {view === 'HISTORY' && (
        <HistoryScreen {...historyScreenProps(historySide)} />
      )}
      <DiagnosticsStrip
        sync={props.sync}
        updateLabel={props.updateLabel}
        deviceHealth={props.deviceHealth}
        payerButton={paymentParts.payerButton}
      />
      {calculatorOpen && <CalculatorDialog onClose={() => setCalculatorOpen(false)} />}
      {discountParts.discountDialog}
      {/* Overlays, a later one above an earlier: Payer recovery, payment (with a sale), return, customer, prompt. */}
      {paymentParts.payerRecoveryDialog}
      {paymentParts.paymentDialog}
      {returnDialog && <ReturnDialog key={returnDialog.sale.id} {...returnDialog} />}
      {customerDialogOpen && (
        <CustomerDialog
          personType={customerPersonType}
          busy={busy}
          onPersonType={setCustomerPersonType}
          onSubmit={(form) => void onRegisterCustomer(form)}
          onClose={() => setCustomerDialogOpen(false)}
        />
      )}
      {prompt.promptRequest !== undefined && (
        <PromptDialog
          request={prompt.promptRequest}
          value={prompt.promptValue}
          onChange={prompt.setPromptValue}
          onClose={prompt.closePrompt}
        />
      )}
      {/* The finalising overlay lies above every other. */}
      {paymentParts.finalizingOverlay}
    </div>
  );
}
