// The actions of one sale, the same set in a history row and in the sale
// summary's footer: the non-fiscal copy always; continuing an open sale;
// reprints, the signed-account receipt and returns of a finished sale.

import type { Sale } from '../../api/records';
import { hasSignedAccountPayment } from '../payment/paymentRules';
import { isOpenSale } from './saleFacts';

export interface SaleActionHandlers {
  onPrintNonFiscal: (sale: Sale) => void;
  onRecover: (sale: Sale) => void;
  onPrint: (sale: Sale) => void;
  onPrintSignedAccount: (sale: Sale) => void;
  onReturn: (sale: Sale) => void;
  onCloseDetail: () => void;
}

interface SaleActionsProps extends SaleActionHandlers {
  sale: Sale;
  busy: boolean;
  online: boolean;
}

export function SaleActions({ sale, busy, online, ...handlers }: SaleActionsProps) {
  const needsServer = busy || !online;
  return (
    <div className="history-actions">
      <button type="button" disabled={busy} onClick={() => handlers.onPrintNonFiscal(sale)}>
        Imprimir venda (não fiscal)
      </button>
      {isOpenSale(sale) && (
        <button
          type="button"
          disabled={needsServer}
          onClick={() => {
            handlers.onCloseDetail();
            handlers.onRecover(sale);
          }}
        >
          Continuar venda
        </button>
      )}
      {sale.status === 'FINALIZED' && (
        <>
          <button type="button" disabled={needsServer} onClick={() => handlers.onPrint(sale)}>
            Reimprimir comprovante fiscal / original
          </button>
          {hasSignedAccountPayment(sale.payments ?? []) && (
            <button type="button" disabled={needsServer} onClick={() => handlers.onPrintSignedAccount(sale)}>
              Comprovante de conta assinada
            </button>
          )}
          <button
            type="button"
            disabled={needsServer}
            onClick={() => {
              handlers.onCloseDetail();
              handlers.onReturn(sale);
            }}
          >
            Trocar/devolver
          </button>
        </>
      )}
    </div>
  );
}
