// The device centre's store and context for the panel's life: the store is
// made once from the configuration the shell handed in when the panel opened
// (a configuration the shell replaces while it is open does not touch the
// edited copy), and the queues are asked for once on opening.

import { useEffect, useState } from 'react';
import { createDeviceCenterHolders, perform, type DeviceCenterContext, type DeviceCenterShell } from './deviceCenterContext';
import { loadPrintersOnOpening } from './deviceCenterFlows';
import { createDeviceCenterStore } from './deviceCenterState';
import { defaultDeviceCheckContext } from './deviceCheckContext';
import type { DeviceCheckContext } from './deviceChecks';
import type { TerminalConfiguration } from '../native/types';

const confirm = (question: string) => window.confirm(question);

export function useDeviceCenter(
  configuration: TerminalConfiguration,
  shell: DeviceCenterShell,
  deviceChecks: DeviceCheckContext | undefined,
): DeviceCenterContext {
  const [center] = useState(() => createDeviceCenterStore(configuration));
  const [holders] = useState(createDeviceCenterHolders);
  const devices = deviceChecks ?? defaultDeviceCheckContext;

  useEffect(() => {
    void perform({ center, holders, devices }, loadPrintersOnOpening);
  }, [center, holders, devices]);

  return { center, holders, devices, shell, confirm };
}
