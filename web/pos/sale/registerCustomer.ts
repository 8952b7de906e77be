// Quick registration of a customer from the counter (online only); the new
// customer joins the list and, with a sale on the screen, is named on it.

import type { CreateCustomerRequest, Customer, PersonType } from '../../api/records';
import { withLocalCustomer } from '../offline/localSale';
import { applyChange, saleIsLocal, type CounterContext } from '../workspace/counterContext';

export const CUSTOMER_NEEDS_CONNECTION_MESSAGE = 'O cadastro de clientes exige conexão com o servidor.';
export const COMPANY_UNKNOWN_MESSAGE = 'A empresa do terminal não foi identificada.';

/** The form's fields as typed. */
export interface CustomerForm {
  personType: string;
  name: string;
  legalName?: string;
  document?: string;
  email?: string;
  phone?: string;
}

export function customerRequest(companyId: string, form: CustomerForm): CreateCustomerRequest {
  const read = (value: string | undefined) => (value ?? '').trim();
  const personType: PersonType = read(form.personType) === 'BUSINESS' ? 'BUSINESS' : 'INDIVIDUAL';
  const name = read(form.name);
  const request: CreateCustomerRequest = { companyId, personType, name };
  const document = read(form.document);
  if (document !== '') request.document = document;
  if (personType === 'BUSINESS') {
    request.legalName = read(form.legalName) || name;
    request.tradeName = name;
  }
  const email = read(form.email);
  if (email !== '') request.email = email;
  const phone = read(form.phone);
  if (phone !== '') request.phone = phone;
  return request;
}

export function withCustomer(list: readonly Customer[], customer: Customer): Customer[] {
  const collator = new Intl.Collator('pt-BR');
  return [...list.filter((entry) => entry.id !== customer.id), customer].sort((left, right) =>
    collator.compare(String(left.name ?? ''), String(right.name ?? '')),
  );
}

/** Answers true when the customer was registered (the dialog then closes). */
export async function registerCustomer(context: CounterContext, form: CustomerForm): Promise<boolean> {
  if (!context.counter.get().online) {
    context.showError(CUSTOMER_NEEDS_CONNECTION_MESSAGE);
    return false;
  }
  if (context.companyId === '') {
    context.showError(COMPANY_UNKNOWN_MESSAGE);
    return false;
  }
  const request = customerRequest(context.companyId, form);
  const customer = await context.run(() => context.api.createPosCustomer(request));
  if (customer === undefined || customer === null) return false;
  const customers = withCustomer(context.counter.get().customers, customer);
  applyChange(context, { customers, notice: `Cliente ${customer.name} cadastrado com sucesso.` });
  const { sale } = context.counter.get();
  if (sale !== undefined && saleIsLocal(context, sale)) {
    // The ERP never saw a local sale: the customer is named on the screen's copy.
    applyChange(context, { sale: withLocalCustomer(sale, customers, customer.id) });
  } else if (sale !== undefined) {
    const answer = await context.run(() => context.api.identifySaleCustomer(sale.id, customer.id));
    if (answer !== undefined && answer !== null) applyChange(context, { sale: answer });
  }
  return true;
}
