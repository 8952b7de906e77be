// Quick registration of a customer from the counter (online only); the new
// customer joins the list and, with a sale on the screen, is named on it.

import type { CreateCustomerRequest, Customer, PersonType } from '../../api/records';
import { withLocalCustomer } from '../offline/localSale';
import { applyChange, saleIsLocal, type CounterContext } from '../workspace/counterContext';
import { answeredSale, customersChanged, showCustomerDialog, tell } from '../workspace/counterChanges';
import type { CounterChange } from '../workspace/counterState';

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

/** Registers the customer of the form; once registered the dialog closes, else it stays with the form as typed. */
export async function registerCustomer(context: CounterContext, form: CustomerForm): Promise<CounterChange> {
  if (!context.shell.get().online) return { error: CUSTOMER_NEEDS_CONNECTION_MESSAGE };
  if (context.companyId === '') return { error: COMPANY_UNKNOWN_MESSAGE };
  const request = customerRequest(context.companyId, form);
  const created = await context.run(() => context.api.createPosCustomer(request));
  if (!created.ok) return { error: created.error };
  const customer = created.value;
  if (customer === null) return {};
  const customers = withCustomer(context.counter.get().customers, customer);
  const registered = { ...customersChanged(customers), ...tell(`Cliente ${customer.name} cadastrado com sucesso.`) };
  const { sale } = context.counter.get();
  if (sale !== undefined && saleIsLocal(context, sale)) {
    // The ERP never saw a local sale: the customer is named on the screen's copy.
    return { ...registered, ...answeredSale(withLocalCustomer(sale, customers, customer.id)), ...showCustomerDialog(null) };
  }
  if (sale === undefined) return { ...registered, ...showCustomerDialog(null) };
  // The list and the notice are drawn while the sale is named at the ERP.
  applyChange(context, registered);
  const answer = await context.run(() => context.api.identifySaleCustomer(sale.id, customer.id));
  const named = answer.ok ? (answer.value === null ? {} : answeredSale(answer.value)) : { error: answer.error };
  return { ...named, ...showCustomerDialog(null) };
}
