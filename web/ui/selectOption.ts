// A <select>'s value read back through the check of its options, so the
// value a handler gets has the options' type without a cast. A value that is
// none of them cannot come from the options drawn; it changes nothing, and
// the controlled select goes on showing the current choice.

import type { ChangeEvent } from 'react';
import type { Check } from '../native/recordChecks';

/** The change handler of a select whose options `isOption` names: `choose` gets the option picked. */
export function onOption<T extends string>(isOption: Check<T>, choose: (option: T) => void): (event: ChangeEvent<HTMLSelectElement>) => void {
  return (event) => {
    const { value } = event.target;
    if (isOption(value)) choose(value);
  };
}
