// The record checks of the ERP's answers: the same small checks the host's
// answers pass, kept below in native/ so that both doors share them.

export { anything, decimal, flag, isObject, listOf, objectWith, optional, optionalDecimal, optionalFlag, optionalText, text, type Check } from '../native/recordChecks';
