// The payment and discount dialogs on a page of their own, with the style
// sheet, for the real-engine test: what they give back is kept on window.
import { useLayoutEffect, useRef, useState } from 'react';
import { createRoot } from 'react-dom/client';
import '../../../styles/app.css';
import type { Sale } from '../../../api/records';
import { DiscountDialog } from '../../discount/DiscountDialog';
import type { DiscountRequest } from '../../workspace/workspaceTypes';
import { PaymentDialog } from '../PaymentDialog';
import { newPaymentRow } from '../paymentRow';

declare global {
  interface Window {
    paymentProbe: { discounts: (DiscountRequest | null)[]; confirms: number; openDiscount: () => void };
  }
}

const sale = { id: 'sale-1', number: '1001', total: '18.90', customer: null } as unknown as Sale;
window.paymentProbe = { discounts: [], confirms: 0, openDiscount: () => undefined };

function Page() {
  const [rows, setRows] = useState([{ ...newPaymentRow('r1', 'CASH', '18.90'), tenderedAmount: '' }]);
  const [discountOpen, setDiscountOpen] = useState(false);
  const [issueFiscal, setIssueFiscal] = useState(false);
  // Before the first paint, so the probe works as soon as the page shows.
  useLayoutEffect(() => {
    window.paymentProbe.openDiscount = () => setDiscountOpen(true);
  }, []);
  const ids = useRef(1);
  return (
    <>
      <PaymentDialog
        sale={sale}
        rows={rows}
        onRowsChange={setRows}
        busy={false}
        errorText=""
        payerLocked={false}
        pendingPayerAttempt={null}
        issueFiscal={issueFiscal}
        onIssueFiscalChange={setIssueFiscal}
        online
        tefMode="LOCAL_REST"
        newId={() => `r${(ids.current += 1)}`}
        onConfirm={() => (window.paymentProbe.confirms += 1)}
        onClose={() => undefined}
        onCalculator={() => undefined}
      />
      {discountOpen && (
        <DiscountDialog
          base={1890}
          onClose={(request) => {
            window.paymentProbe.discounts.push(request);
            setDiscountOpen(false);
          }}
        />
      )}
    </>
  );
}

createRoot(document.getElementById('root') as HTMLElement).render(<Page />);
