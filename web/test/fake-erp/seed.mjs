// @ts-check
// The fake ERP's records: one tenant, one company with one business unit and
// two terminals, a small catalogue, customers and sellers.

export const TENANT_ID = 'tenant-1';
export const COMPANY_ID = 'company-1';
export const BUSINESS_UNIT_ID = 'unit-1';
export const TERMINAL_ID = 'terminal-1';
export const OPERATOR = Object.freeze({ email: 'operador@torvin.test', password: 'senha-correta' });

export function createSeed() {
  const user = { id: 'user-1', tenantId: TENANT_ID, email: OPERATOR.email, name: 'Ana Operadora' };
  return {
    users: [{ ...user, password: OPERATOR.password }],
    companies: [{ id: COMPANY_ID, name: 'Loja Exemplo Ltda' }],
    businessUnits: [
      {
        id: BUSINESS_UNIT_ID,
        name: 'Loja Centro',
        legalEntity: { company: { id: COMPANY_ID } },
        terminals: [
          { id: TERMINAL_ID, name: 'Caixa 1', status: 'ACTIVE', deviceId: /** @type {string | null} */ (null) },
          { id: 'terminal-2', name: 'Caixa 2', status: 'INACTIVE', deviceId: null },
        ],
      },
    ],
    products: [
      {
        id: 'product-1',
        name: 'Café torrado 500 g',
        sku: 'CAF500',
        barcodes: [{ code: '7890000000017' }],
        variants: [],
        suggestedPrice: '18.90',
        offlinePrice: '18.90',
        baseUnitId: 'unit-un',
        allowPosPriceOverride: false,
      },
      {
        id: 'product-2',
        name: 'Pão de queijo',
        sku: 'PQ001',
        barcodes: [],
        variants: [],
        suggestedPrice: 2.5,
        baseUnitId: 'unit-kg',
        allowPosPriceOverride: true,
      },
    ],
    customers: [{ id: 'customer-1', name: 'Bruno Cliente', document: '12345678909', creditLimits: [], user: null }],
    sellers: [{ id: 'user-1', name: 'Ana Operadora' }],
    warehouses: [{ id: 'warehouse-1', name: 'Depósito principal' }],
    salesChannels: [{ id: 'channel-pos' }],
    /** @type {any[]} */
    cashSessions: [],
    /** @type {any[]} */
    sales: [],
    /** @type {any[]} */
    deviceResets: [],
    sync: {
      /** every event pushed, in arrival order */
      /** @type {any[]} */
      received: [],
      /** @type {Map<string, any>} results already given, by idempotency key */
      byKey: new Map(),
      /** @type {string[]} */
      reprocessed: [],
    },
  };
}

/**
 * A cash session the ERP keeps open on the seeded terminal, with a change fund of 100.
 * @param {string} id
 */
export function openCashSession(id) {
  return {
    id,
    terminalId: TERMINAL_ID,
    businessUnitId: BUSINESS_UNIT_ID,
    status: 'OPEN',
    openingAmount: '100.00',
    openedAt: new Date().toISOString(),
    operator: { id: 'user-1', name: 'Ana Operadora' },
    cashRegister: { id: 'register-1', name: 'Caixa 1', defaultWarehouseId: 'warehouse-1' },
    movements: /** @type {any[]} */ ([]),
  };
}

/**
 * The offline snapshot of one terminal.
 * @param {ReturnType<typeof createSeed>} seed
 * @param {string} terminalId
 */
export function snapshotOf(seed, terminalId) {
  const unit = seed.businessUnits.find((candidate) => candidate.terminals.some((terminal) => terminal.id === terminalId));
  const terminal = unit?.terminals.find((candidate) => candidate.id === terminalId);
  if (!unit || !terminal) return undefined;
  return {
    schemaVersion: 1,
    terminalId,
    tenantId: TENANT_ID,
    companyId: unit.legalEntity.company.id,
    businessUnitId: unit.id,
    generatedAt: new Date().toISOString(),
    permissions: ['sync.reprocess'],
    context: {
      salesChannels: seed.salesChannels,
      warehouses: seed.warehouses,
      terminal: { ...terminal, printerProfileManaged: false, printerWidth: 80 },
    },
    currentCash: seed.cashSessions.find((session) => session.terminalId === terminalId && session.status === 'OPEN') ?? null,
    customers: seed.customers,
    users: seed.sellers,
    products: seed.products,
    policy: {
      enabled: true,
      allowCashOpen: true,
      allowCashMovements: true,
      maxOfflineHours: 24,
      allowedPaymentMethods: ['CASH', 'PIX_MANUAL', 'CARD_MANUAL'],
      maxOfflineDiscountPct: 10,
    },
    discountApprovers: [],
    inventory: [],
  };
}
