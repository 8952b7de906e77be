// The mixed-payment window: rows of method and amount, the cash handed over,
// the card data, the balance in cents and the NFC-e choice. It sends nothing
// itself; its confirm button runs the finalization.

import type { Sale } from '../../api/records';
import type { PayerAttempt } from '../../devices';
import { formatCents, formatMoney } from '../../api/decimalText';
import { oneOf } from '../../native/recordChecks';
import { onOption } from '../../ui/selectOption';
import {
  MANUAL_CARD_BRANDS,
  PAYMENT_METHODS,
  isRowLocked,
  newPaymentRow,
  withAmount,
  withManualCard,
  withMethod,
  type PaymentRow,
} from './paymentRow';
import {
  cashShortOfAmount,
  computePaymentBalance,
  fiscalUnsupportedWarning,
  hasSignedAccountPayment,
  informedCents,
  signedAccountLine,
} from './paymentRules';

// The options each select draws: a value read back is checked against them.
const isPaymentMethod = oneOf(...PAYMENT_METHODS.map((method) => method.code));
const isPayerCardType = oneOf('DEBIT', 'CREDIT');
const isManualCardType = oneOf('', 'CREDIT', 'DEBIT');

export interface PaymentDialogProps {
  sale: Sale;
  rows: PaymentRow[];
  onRowsChange: (rows: PaymentRow[]) => void;
  busy: boolean;
  errorText: string;
  payerLocked: boolean;
  pendingPayerAttempt: PayerAttempt | null;
  issueFiscal: boolean;
  onIssueFiscalChange: (issue: boolean) => void;
  online: boolean;
  tefMode: string;
  newId: () => string;
  onConfirm: () => void;
  onClose: () => void;
  onCalculator: () => void;
}

export function PaymentDialog(props: PaymentDialogProps) {
  const { sale, rows, busy, payerLocked } = props;
  const balance = computePaymentBalance(sale.total, rows);
  const otherSalePayer = props.pendingPayerAttempt !== null && props.pendingPayerAttempt.saleId !== sale.id;
  const fiscalWarning = props.issueFiscal ? fiscalUnsupportedWarning(rows) : null;
  const signed = hasSignedAccountPayment(rows) ? signedAccountLine(sale) : null;
  const change = (index: number, row: PaymentRow) => props.onRowsChange(rows.map((entry, at) => (at === index ? row : entry)));

  return (
    <div className="payment-overlay" role="presentation">
      <section className="payment-dialog" role="dialog" aria-modal="true" aria-labelledby="payment-title">
        <header>
          <div>
            <small className="eyebrow">Pagamento misto</small>
            <h2 id="payment-title">{formatMoney(sale.total)}</h2>
          </div>
          <button type="button" className="secondary" disabled={busy} onClick={props.onCalculator}>
            Calculadora
          </button>
          <button type="button" className="dialog-close" aria-label="Fechar pagamento" disabled={busy} onClick={props.onClose}>
            ×
          </button>
        </header>
        {props.errorText !== '' && <p role="alert">{props.errorText}</p>}
        {payerLocked && (
          <p className="hardware-notice">
            A ordem Payer está protegida contra reenvio. A confirmação consulta a mesma tentativa; não faça nova cobrança no Checkout.
          </p>
        )}
        {otherSalePayer && (
          <p className="hardware-notice">
            Há uma pendência de outra venda no Payer. Esta venda pode ser concluída com dinheiro, Pix manual ou cartão manual. Apenas o TEF
            Payer aguarda a resolução.
          </p>
        )}
        {rows.map((row, index) => {
          const locked = isRowLocked(row, { busy, payerLocked });
          const short = cashShortOfAmount(row);
          return (
            <div className="payment-row" key={row.id} data-row-id={row.id}>
              <label className="field">
                <span>Forma de pagamento</span>
                <select
                  aria-label="Forma de pagamento"
                  value={row.method}
                  disabled={locked}
                  onChange={onOption(isPaymentMethod, (method) => change(index, withMethod(row, method)))}
                >
                  {PAYMENT_METHODS.map((method) => {
                    const blocked = method.code === 'CARD_TEF' && otherSalePayer;
                    return (
                      <option key={method.code} value={method.code} disabled={blocked}>
                        {blocked ? `${method.label} — pendência Payer` : method.label}
                      </option>
                    );
                  })}
                </select>
              </label>
              <label className="field">
                <span>Valor</span>
                <input
                  aria-label="Valor do pagamento"
                  type="number"
                  inputMode="decimal"
                  step="0.01"
                  value={row.amount}
                  disabled={locked}
                  onChange={(event) => change(index, withAmount(row, event.target.value))}
                />
              </label>
              {row.method === 'CARD_TEF' && props.tefMode === 'PAYER' && (
                <label className="field">
                  <span>Tipo de cartão</span>
                  <select
                    aria-label="Tipo de cartão Payer"
                    value={row.cardType || 'DEBIT'}
                    disabled={busy || payerLocked || row.reference !== ''}
                    onChange={onOption(isPayerCardType, (cardType) => change(index, { ...row, cardType }))}
                  >
                    <option value="DEBIT">Débito</option>
                    <option value="CREDIT">Crédito à vista</option>
                  </select>
                </label>
              )}
              {row.method === 'CASH' && (
                <label className="field">
                  <span>Recebido</span>
                  <input
                    aria-label="Valor recebido em dinheiro"
                    type="number"
                    inputMode="decimal"
                    step="0.01"
                    placeholder="Recebido"
                    value={row.tenderedAmount}
                    aria-invalid={short}
                    onChange={(event) => change(index, { ...row, tenderedAmount: event.target.value })}
                  />
                </label>
              )}
              <button
                type="button"
                className="payment-remove"
                aria-label="Remover pagamento"
                disabled={locked || rows.length === 1}
                onClick={() => props.onRowsChange(rows.filter((_entry, at) => at !== index))}
              >
                ×
              </button>
              {index === rows.length - 1 && (
                <button
                  type="button"
                  className="payment-add"
                  aria-label="Adicionar pagamento"
                  disabled={busy}
                  onClick={() => props.onRowsChange([...rows, newPaymentRow(props.newId(), 'PIX_MANUAL', '0.00')])}
                >
                  +
                </button>
              )}
              {short && (
                <p className="hardware-notice error payment-row-error">
                  Recebido menor que o valor em dinheiro: o pagamento não pode ser confirmado.
                </p>
              )}
              {row.method === 'CARD_MANUAL' && (
                <div className="manual-card-options">
                  <label className="field">
                    <span>Tipo de cartão</span>
                    <select
                      aria-label="Tipo de cartão manual"
                      value={row.cardType ?? ''}
                      disabled={busy}
                      onChange={onOption(isManualCardType, (cardType) => change(index, withManualCard(row, { cardType })))}
                    >
                      <option value="">Selecione crédito ou débito</option>
                      <option value="CREDIT">Crédito</option>
                      <option value="DEBIT">Débito</option>
                    </select>
                  </label>
                  <label className="field">
                    <span>Bandeira</span>
                    <select
                      aria-label="Bandeira do cartão manual"
                      value={row.cardBrand ?? ''}
                      disabled={busy}
                      onChange={(event) => change(index, withManualCard(row, { cardBrand: event.target.value }))}
                    >
                      <option value="">Selecione a bandeira</option>
                      {MANUAL_CARD_BRANDS.map((brand) => (
                        <option key={brand.code} value={brand.code}>
                          {brand.label}
                        </option>
                      ))}
                    </select>
                  </label>
                  <p>Registro de pagamento já aprovado na máquina externa. Não aciona o TEF.</p>
                  {props.issueFiscal && (
                    <p>
                      Na NFC-e será informado como não integrado. O registro manual não substitui a vinculação tecnológica exigida pela
                      legislação; confirme a aplicação com o contador.
                    </p>
                  )}
                </div>
              )}
            </div>
          );
        })}
        <p className="totals">
          <span>Informado</span> <strong>{formatCents(informedCents(rows))}</strong>
        </p>
        <div className="totals payment-balance" aria-live="polite">
          <p>
            <span>Troco em dinheiro</span> <strong>{formatCents(balance.change)}</strong>
          </p>
          {balance.missing > 0 && (
            <p>
              <span>Falta receber</span> <strong>{formatCents(balance.missing)}</strong>
            </p>
          )}
          {balance.excess > 0 && (
            <p>Distribuição acima do total: {formatCents(balance.excess)}. Ajuste os valores dos pagamentos.</p>
          )}
        </div>
        {signed && <p role={signed.alert ? 'alert' : 'status'}>{signed.text}</p>}
        {fiscalWarning && <p role="alert">{fiscalWarning}</p>}
        <label className="switch-row">
          <input type="checkbox" checked={props.issueFiscal} onChange={(event) => props.onIssueFiscalChange(event.target.checked)} />
          <span>Emitir NFC-e</span>
        </label>
        <p>
          {props.online
            ? 'A nota será enviada ao emissor fiscal configurado para a empresa após a venda ser gravada.'
            : 'Será enviada automaticamente quando a conexão retornar.'}
        </p>
        <footer>
          <button type="button" className="payment-confirm" disabled={busy} onClick={props.onConfirm}>
            {busy ? 'Processando…' : payerLocked ? 'Consultar pagamento Payer e concluir' : 'Confirmar pagamento e imprimir'}
          </button>
        </footer>
      </section>
    </div>
  );
}
